#include "TrackList.h"

#include <QVariantMap>

namespace VeVU {

namespace {

bool isAudio(const QVariantMap &track)
{
    return track.value(QStringLiteral("type")).toString() == QLatin1String("audio");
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
        const int id = track.value(QStringLiteral("id")).toInt();
        if (!track.value(QStringLiteral("external")).toBool())
            m_audio.append(id);
        if (track.value(QStringLiteral("selected")).toBool())
            current = m_audio.indexOf(id);
    }
    return current;
}

bool TrackList::hasSelectedVideo() const
{
    for (const QVariant &t : m_tracks) {
        const QVariantMap track = t.toMap();
        if (track.value(QStringLiteral("type")).toString() == QLatin1String("video")
            && track.value(QStringLiteral("selected")).toBool())
            return true;
    }
    return false;
}

QVariantList TrackList::externalAudioIds() const
{
    QVariantList ids;
    for (const QVariant &t : m_tracks) {
        const QVariantMap track = t.toMap();
        if (isAudio(track) && track.value(QStringLiteral("external")).toBool())
            ids.append(track.value(QStringLiteral("id")));
    }
    return ids;
}

} // namespace VeVU
