#pragma once

#include <VeVU/Statistics.h>

#include "MediaProbe.h"

#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>

namespace VeVU {

class TrackList;

// What the statistics of a playback are made of: the engine's last reported values, the
// one-time probe of the media and the frame rate shown, assembled into a Statistics value.
class PlaybackStatistics
{
public:
    // The player's own view of the playback.
    struct Playback {
        QString url;
        qint64 durationMs = 0;
        qint64 positionMs = 0;
        const TrackList *tracks = nullptr;
        QString currentDecoder;       // empty: software
        QStringList unusableDecoders; // hardware decoders that did not work here
    };

    // A new playback: nothing is known yet, and older snapshots show no frame rate either.
    void reset();
    void noteEngineValue(const QString &name, const QVariant &value);
    void setProbed(const MediaProbe::Result &result) { m_probed = result; }
    // The frame rate shown, updated in place so that snapshots already taken follow it.
    void setDisplayFps(double fps) { m_displayFps->store(fps); }
    std::shared_ptr<std::atomic<double>> displayFpsSource() const { return m_displayFps; }

    Statistics snapshot(const Playback &playback) const;

private:
    QVariantMap m_engineValues;
    MediaProbe::Result m_probed;
    std::shared_ptr<std::atomic<double>> m_displayFps = std::make_shared<std::atomic<double>>(0.0);
};

} // namespace VeVU
