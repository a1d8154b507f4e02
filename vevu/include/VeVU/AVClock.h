#pragma once

#include <QObject>

namespace VeVU {

// Which clock paces playback. The choice is applied when the next playback starts.
class AVClock : public QObject
{
    Q_OBJECT
public:
    enum ClockType { AudioClock = 0, ExternalClock = 1, VideoClock = 2 };
    Q_ENUM(ClockType)

    explicit AVClock(QObject *parent = nullptr);

    void setClockType(ClockType type);
    ClockType clockType() const { return m_type; }
    // Auto picks audio when the media has audio, else video.
    void setClockAuto(bool automatic);
    bool isClockAuto() const { return m_auto; }

    // The engine's synchronisation mode for the current choice.
    QString syncMode() const;

signals:
    void changed();

private:
    ClockType m_type = AudioClock;
    bool m_auto = true;
};

} // namespace VeVU
