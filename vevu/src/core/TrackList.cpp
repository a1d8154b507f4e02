/*
 * Splits the engine's track list into what the player asks for. update() replaces the stored list
 * and rebuilds the ids of the media's own audio streams from it; the queries then read that stored
 * list, so their answers are as old as the last update() or clear().
 */
#include "TrackList.h"
#include "mpv/EngineProperties.h"

#include <QVariantMap>

namespace VeVU {

namespace {

bool isAudio(const QVariantMap &track)
{
    return track.value(EngineField::type).toString() == QLatin1String("audio");
}

} // namespace

void TrackList::clear()
{
    m_tracks.clear();
    m_audio.clear();
}

int TrackList::update(const QVariant &trackList, int current)
{
    m_tracks = trackList.toList();
    m_audio.clear();
    for (const QVariant &t : qAsConst(m_tracks)) {
        const QVariantMap track = t.toMap();
        if (!isAudio(track))
            continue;
        const int id = track.value(EngineField::id).toInt();
        // The id is added before the selection is looked up, so a selected own stream finds
        // itself. With own ids 1 and 2 and external id 3, selecting 2 gives index 1 and selecting
        // 3 gives -1.
        if (!track.value(EngineField::external).toBool())
            m_audio.append(id);
        if (track.value(EngineField::selected).toBool())
            current = m_audio.indexOf(id);
    }
    return current;
}

bool TrackList::hasSelectedVideo() const
{
    for (const QVariant &t : m_tracks) {
        const QVariantMap track = t.toMap();
        if (track.value(EngineField::type).toString() == QLatin1String("video")
            && track.value(EngineField::selected).toBool())
            return true;
    }
    return false;
}

QVariantList TrackList::externalAudioIds() const
{
    QVariantList ids;
    for (const QVariant &t : m_tracks) {
        const QVariantMap track = t.toMap();
        if (isAudio(track) && track.value(EngineField::external).toBool())
            ids.append(track.value(EngineField::id));
    }
    return ids;
}

} // namespace VeVU
