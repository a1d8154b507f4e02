/*
 * Keeps three ordered lists of filters and turns the video and audio graphs into the nested
 * variant maps the engine takes as chains. The lists do not own their filters: a deleted one
 * leaves a null QPointer, which is skipped when a list is read. Chains are built anew from the
 * current lists on each call, so an insertion, removal or option change shows only in the next
 * chain built.
 */
#include "FilterChains.h"

#include <VeVU/LibAVFilterAudio.h>
#include <VeVU/LibAVFilterVideo.h>

#include "EngineOptions.h"
#include "mpv/EngineProperties.h"

namespace VeVU {

namespace {

QVariantMap lavfiEntry(const QString &label, const QString &graph)
{
    return QVariantMap{{EngineField::filterName, EngineField::lavfiFilter},
                       {EngineField::filterLabel, label},
                       {EngineField::filterParams, QVariantMap{{EngineField::lavfiGraph, graph}}}};
}

// Labels count every installed graph, usable or not, so that a graph keeps its label while
// the ones before it come and go out of use.
template <typename Graph>
void appendGraphs(const QList<QPointer<Graph>> &graphs, LibAVFilter::MediaType type,
                  const QString &labelPrefix, QVariantList &chain, QStringList &problems)
{
    // With three video graphs of which the second is disabled, the chain holds "vevu-v1" and
    // "vevu-v3".
    int n = 0;
    for (const QPointer<Graph> &f : graphs) {
        ++n;
        if (!f || !f->isEnabled() || f->options().trimmed().isEmpty())
            continue;
        const QString problem = LibAVFilter::validate(f->options(), type);
        if (!problem.isEmpty()) {
            problems.append(problem);
            continue;
        }
        chain.append(lavfiEntry(labelPrefix + QString::number(n), f->options()));
    }
}

template <typename T>
void insertAt(QList<QPointer<T>> &list, T *item, int index)
{
    // Inserting a graph again moves it, and the index counts positions after its removal: A put at
    // 2 in A, B, C gives B, C, A. A negative index means the front, one past the end the back.
    list.removeAll(item);
    list.insert(qBound(0, index, list.size()), item);
}

// Compared as filters: a filter being destroyed is no longer of its derived type.
template <typename T>
bool removeFrom(QList<QPointer<T>> &list, Filter *filter)
{
    // While ~Filter() runs the entry still points to the filter, because QObject clears QPointers
    // later, in its own destructor.
    for (int i = 0; i < list.size(); ++i) {
        if (static_cast<Filter *>(list.at(i).data()) == filter) {
            list.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace

void FilterChains::insert(LibAVFilterVideo *graph, int index)
{
    insertAt(m_video, graph, index);
}

void FilterChains::insert(LibAVFilterAudio *graph, int index)
{
    insertAt(m_audio, graph, index);
}

bool FilterChains::insertOutputFilter(VideoFilter *filter, int index)
{
    // Unlike a graph, a drawing filter that is inserted again keeps its place.
    if (m_output.contains(filter))
        return false;
    m_output.insert(qBound(0, index, m_output.size()), filter);
    return true;
}

FilterChains::Chain FilterChains::remove(Filter *filter)
{
    if (removeFrom(m_video, filter))
        return VideoChain;
    if (removeFrom(m_audio, filter))
        return AudioChain;
    if (removeFrom(m_output, filter))
        return OutputChain;
    return NoChain;
}

QList<Filter *> FilterChains::engineGraphs() const
{
    QList<Filter *> graphs;
    for (const QPointer<LibAVFilterVideo> &f : m_video)
        if (f)
            graphs.append(f);
    for (const QPointer<LibAVFilterAudio> &f : m_audio)
        if (f)
            graphs.append(f);
    return graphs;
}

QList<VideoFilter *> FilterChains::outputFilters() const
{
    QList<VideoFilter *> filters;
    for (const QPointer<VideoFilter> &f : m_output)
        if (f)
            filters.append(f);
    return filters;
}

QVariantList FilterChains::videoChain(const ColourAdjustment &colour, QStringList &problems) const
{
    QVariantList chain;
    const int brightness = colour[0], contrast = colour[1], hue = colour[2], saturation = colour[3];
    // With all four at zero the entry is left out, so an unadjusted picture does not pass through
    // extra filters.
    if (brightness || contrast || hue || saturation) {
        // Zero maps to the neutral values 0, 1, 1 and 0. Brightness 50, contrast -20, hue 50 and
        // saturation 100 give "eq=brightness=0.5:contrast=0.8:saturation=2,hue=h=90", with the hue
        // in degrees.
        const QString eq = QStringLiteral("eq=brightness=%1:contrast=%2:saturation=%3,hue=h=%4")
                               .arg(brightness / 100.0)
                               .arg(1.0 + contrast / 100.0)
                               .arg(1.0 + saturation / 100.0)
                               .arg(hue * 1.8);
        chain.append(lavfiEntry(QStringLiteral("vevu-eq"), eq));
    }
    appendGraphs(m_video, LibAVFilter::Video, QStringLiteral("vevu-v"), chain, problems);
    return chain;
}

QVariantList FilterChains::audioChain(AudioFormat::ChannelLayout layout,
                                      QStringList &problems) const
{
    QVariantList chain;
    appendGraphs(m_audio, LibAVFilter::Audio, QStringLiteral("vevu-a"), chain, problems);
    const QString routing = EngineOptions::channelLayoutGraph(layout);
    // ChannelLayout_Unsupported has no graph, so the channels stay as the graphs before leave
    // them.
    if (!routing.isEmpty())
        chain.append(lavfiEntry(QStringLiteral("vevu-layout"), routing));
    return chain;
}

} // namespace VeVU
