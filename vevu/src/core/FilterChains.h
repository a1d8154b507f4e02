#pragma once

#include <VeVU/AudioFormat.h>

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

namespace VeVU {

class Filter;
class LibAVFilterAudio;
class LibAVFilterVideo;
class VideoFilter;

// The filters a player holds, in their order: libavfilter graphs that run in the engine's video
// and audio chains, and drawing filters that run in whichever video output shows the picture.
// Builds the engine's chains from them; the host bookkeeping stays with the player.
class FilterChains
{
public:
    // Colour adjustment as the player keeps it: brightness, contrast, hue, saturation.
    using ColourAdjustment = int[4];

    void insert(LibAVFilterVideo *graph, int index);
    void insert(LibAVFilterAudio *graph, int index);
    // False when the drawing filter was there already.
    bool insertOutputFilter(VideoFilter *filter, int index);

    enum Chain { NoChain, VideoChain, AudioChain, OutputChain };
    // Where the filter was; it is gone from there now.
    Chain remove(Filter *filter);

    // The graphs of both engine chains, for a host that lets them go.
    QList<Filter *> engineGraphs() const;
    QList<VideoFilter *> outputFilters() const;

    // Entries of the engine's "vf" chain: the colour adjustment, then each usable graph. Graphs
    // libavfilter refuses are left out, with the reason in problems.
    QVariantList videoChain(const ColourAdjustment &colour, QStringList &problems) const;
    // Entries of the engine's "af" chain: each usable graph, then the channel routing.
    QVariantList audioChain(AudioFormat::ChannelLayout layout, QStringList &problems) const;

private:
    QList<QPointer<LibAVFilterVideo>> m_video;
    QList<QPointer<LibAVFilterAudio>> m_audio;
    QList<QPointer<VideoFilter>> m_output;
};

} // namespace VeVU
