/*
 * Steps through the display modes of the playback time and formats the current mode from a
 * statistics snapshot. text() reads the atomic mode once at its start, so a switch made meanwhile
 * cannot mix two modes in one string.
 */
#include "OSD.h"

#include <VeVU/Statistics.h>

#include <QTime>

#include <limits>

namespace VeVU {

namespace {

QString formatTime(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

OSD::~OSD() = default;

OSD::ShowType OSD::useNextShowType()
{
    const int type = showType();
    int next = ShowNone; // doubling would never leave 0 or would overflow: start the cycle again
    // Tested first because ShowNone is 9, not a single bit, and would double to 18.
    if (type == ShowNone)
        next = ShowCurrentTime;
    else if (type > 0 && type <= std::numeric_limits<int>::max() / 2 && type != ShowPercent)
        next = type * 2;
    setShowType(ShowType(next));
    return ShowType(next);
}

QString OSD::text(const Statistics &statistics)
{
    const int type = showType();
    const QTime current =
        statistics.video.available ? statistics.video.current_time : statistics.audio.current_time;
    QString text;
    if (type & (ShowCurrentTime | ShowCurrentAndTotalTime))
        text = formatTime(current);
    if (type & (ShowCurrentAndTotalTime | ShowPercent)) {
        // Without a valid duration there is no total or percentage, so only a current time already
        // written is returned.
        if (!statistics.duration.isValid())
            return text;
        m_totalSeconds = QTime(0, 0).secsTo(statistics.duration);
    }
    if (type & ShowCurrentAndTotalTime) {
        // A duration of 00:00:00 is valid but counts as unknown here.
        if (m_totalSeconds <= 0)
            text += QLatin1String("/--:--:--");
        else
            text += QLatin1Char('/') + formatTime(statistics.duration);
    }
    if (type & ShowRemainTime) {
        if (m_totalSeconds <= 0) {
            text += QLatin1String("--:--:--");
        } else {
            // A position reported past the end counts as nothing left, not as a wrapped day.
            const int remaining = qMax(0, current.secsTo(statistics.duration));
            text += QLatin1Char('-') + formatTime(QTime(0, 0).addSecs(remaining));
        }
    }
    if (type & ShowPercent) {
        if (m_totalSeconds <= 0) {
            text += QLatin1String("--.-%");
        } else {
            // At 30 s of 120 s this gives "25.0%".
            const double percent = 100.0 * QTime(0, 0).secsTo(current) / m_totalSeconds;
            text += QString::number(percent, 'f', 1) + QLatin1Char('%');
        }
    }
    return text;
}

} // namespace VeVU
