/*
 * The common part of video filters: it installs them on an output or a player and runs process()
 * while they are enabled. Drawing goes through a context that the filter owns and creates on first
 * use.
 */
#include <VeVU/VideoFilter.h>

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoOutput.h>

namespace VeVU {

VideoFilter::VideoFilter(QObject *parent) : Filter(parent) {}

VideoFilter::~VideoFilter() = default;

VideoFilterContext *VideoFilter::context()
{
    if (!m_context)
        m_context = std::make_unique<VideoFilterContext>();
    return m_context.get();
}

bool VideoFilter::isSupported(VideoFilterContext::Type type) const
{
    // A filter that does not draw with a painter must override this, as VideoOutput skips filters
    // that deny it.
    return type == VideoFilterContext::Painter;
}

bool VideoFilter::installTo(VideoOutput *output)
{
    // A null target gives false, as does a refused installation.
    return output && output->installFilter(this);
}

bool VideoFilter::installTo(AVPlayer *player, int index)
{
    return player && player->installFilter(this, index);
}

void VideoFilter::apply(Statistics *statistics, VideoFrame *frame)
{
    if (isEnabled())
        process(statistics, frame);
}

} // namespace VeVU
