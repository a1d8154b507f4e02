#pragma once

#include <QList>
#include <QVariant>
#include <QVariantList>

namespace VeVU {

// The engine's track list of the current media, read for what the player needs: its own audio
// streams (in their order), the external audio tracks added to it, whether video is shown.
class TrackList
{
public:
    void clear();
    // Takes a new list. Returns the index among the media's own audio streams of the selected
    // audio track, -1 when an external one is selected, or `current` when none is.
    int update(const QVariant &trackList, int current);

    const QVariantList &tracks() const { return m_tracks; }
    // Engine ids of the media's own audio streams.
    const QList<int> &audioTracks() const { return m_audio; }
    bool hasSelectedVideo() const;
    // Engine ids of the external audio tracks, in their order.
    QVariantList externalAudioIds() const;

private:
    QVariantList m_tracks;
    QList<int> m_audio;
};

} // namespace VeVU
