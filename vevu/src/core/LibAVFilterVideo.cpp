#include <VeVU/LibAVFilterVideo.h>

namespace VeVU {

LibAVFilterVideo::LibAVFilterVideo(QObject *parent) : VideoFilter(parent) {}

void LibAVFilterVideo::setOptions(const QString &graph)
{
    if (graph == m_options)
        return;
    LibAVFilter::setOptions(graph);
    emit changed();
}

bool LibAVFilterVideo::isSupported(VideoFilterContext::Type) const
{
    return true; // runs inside the engine, ahead of any output
}

void LibAVFilterVideo::process(Statistics *, VideoFrame *)
{
    // The engine applies the graph to decoded frames; nothing is drawn afterwards.
}

} // namespace VeVU
