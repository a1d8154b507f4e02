#include <VeVU/AVClock.h>

namespace VeVU {

AVClock::AVClock(QObject *parent) : QObject(parent) {}

void AVClock::setClockType(ClockType type)
{
    if (type == m_type)
        return;
    m_type = type;
    emit changed();
}

void AVClock::setClockAuto(bool automatic)
{
    if (automatic == m_auto)
        return;
    m_auto = automatic;
    emit changed();
}

QString AVClock::syncMode() const
{
    // The engine follows audio whenever there is audio and falls back to its own timer.
    if (m_auto)
        return QStringLiteral("audio");
    switch (m_type) {
    case AudioClock:
        return QStringLiteral("audio");
    case VideoClock:
        return QStringLiteral("display-resample"); // audio is resampled to follow the video
    case ExternalClock:
        return QStringLiteral("desync"); // each stream runs on the system clock
    }
    return QStringLiteral("audio");
}

} // namespace VeVU
