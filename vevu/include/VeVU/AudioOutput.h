#pragma once

#include <VeVU/AudioFormat.h>

#include <QObject>
#include <QStringList>

namespace VeVU {

class MpvSession;

// The audio device of a player: back end, linear volume (1.0 unity, up to 4.0), mute and
// the channel layout.
class AudioOutput : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal volume READ volume WRITE setVolume NOTIFY volumeReported)
    Q_PROPERTY(bool mute READ isMute WRITE setMute NOTIFY muteReported)
public:
    static constexpr qreal maxVolume = 4.0;

    explicit AudioOutput(QObject *parent = nullptr);

    // Every back end the engine offers; "null" discards audio.
    static QStringList backendsAvailable();
    void setBackends(const QStringList &names);
    QStringList backends() const { return m_backends; }

    qreal volume() const { return m_volume; }
    void setVolume(qreal volume);
    bool isMute() const { return m_mute; }
    void setMute(bool mute);

    bool isAvailable() const;
    bool isOpen() const { return m_open; }
    bool open();
    bool close();

    AudioFormat audioFormat() const { return m_format; }
    void setAudioFormat(const AudioFormat &format);

signals:
    // The device's actual state as the engine reports it.
    void volumeReported(qreal volume);
    void muteReported(bool mute);
    void audioFormatChanged();
    void openStateChanged(bool open);

private:
    friend class AVPlayer;
    void attach(MpvSession *session);
    void applyAll();
    void applyBackends();
    void onEngineProperty(const QString &name, const QVariant &value);

    MpvSession *m_session = nullptr;
    QStringList m_backends;
    qreal m_volume = 1.0;
    int m_volumeSetsInFlight = 0;
    bool m_mute = false;
    bool m_open = true;
    AudioFormat m_format;
};

} // namespace VeVU
