/*
 * Keeps an output's ordered list of filters and runs them on a frame's image or directly on a
 * paint device. For each enabled filter that supports a painter, the filter's context is opened,
 * apply() runs and the context is closed again. Installing and removing keep the list and each
 * filter's host in step, and the destructor clears both links.
 */
#include <VeVU/VideoOutput.h>

#include <VeVU/AVPlayer.h>
#include <VeVU/Statistics.h>
#include <VeVU/VideoFilter.h>
#include <VeVU/VideoFrame.h>

namespace VeVU {

VideoOutput::~VideoOutput()
{
    if (m_player)
        m_player->setRenderer(nullptr); // the player must not keep a dead output
    for (VideoFilter *filter : qAsConst(m_filters))
        filter->setHost(nullptr);
}

QRectF VideoOutput::realROI() const
{
    const QRectF whole(QPointF(0, 0), QSizeF(m_frameSize));
    if (m_roi.isEmpty())
        return whole;
    // Before a frame size is known the region is returned as it was set. Afterwards it is cut to
    // the frame: x 1800 with width 400 in a 1920 wide frame leaves a width of 120.
    return whole.isEmpty() ? m_roi : m_roi.intersected(whole);
}

bool VideoOutput::installFilter(VideoFilter *filter, int index)
{
    if (!filter)
        return false;
    // A filter has one host at a time, so it leaves another one first.
    if (filter->m_host && filter->m_host != this)
        filter->uninstall();
    // Removing it first makes a second installation a move instead of a duplicate. The index is
    // then limited to the shortened list: with three filters left, 10 means the end and a negative
    // index the front.
    m_filters.removeAll(filter);
    m_filters.insert(qBound(0, index, m_filters.size()), filter);
    filter->setHost(this);
    onFiltersChanged();
    return true;
}

bool VideoOutput::uninstallFilter(Filter *filter)
{
    // Compared as filters: a filter being destroyed is no longer a VideoFilter.
    for (int i = 0; i < m_filters.size(); ++i) {
        if (static_cast<Filter *>(m_filters.at(i)) == filter) {
            m_filters.removeAt(i);
            filter->setHost(nullptr);
            onFiltersChanged();
            return true;
        }
    }
    return false;
}

void VideoOutput::applyFilters(Statistics *statistics, VideoFrame *frame)
{
    if (!frame || !frame->isValid())
        return;
    for (VideoFilter *filter : qAsConst(m_filters)) {
        if (!filter->isEnabled() || !filter->isSupported(VideoFilterContext::Painter))
            continue;
        VideoFilterContext *context = filter->context();
        // The filter draws into the frame's own image, in pixels of that image. If painting cannot
        // start, this filter is skipped and the next one still runs.
        if (!context->begin(&frame->imageRef(), QRect(QPoint(0, 0), frame->image().size())))
            continue;
        filter->apply(statistics, frame);
        context->end();
    }
}

bool VideoOutput::hasFilterToPaint() const
{
    // Tests the same three conditions as the device version of applyFilters() below; they need to
    // stay alike.
    for (VideoFilter *filter : qAsConst(m_filters))
        if (filter->isEnabled() && filter->isSupported(VideoFilterContext::Painter)
            && !filter->drawsNothing())
            return true;
    return false;
}

void VideoOutput::applyFilters(QPaintDevice *device, const QRect &area, double timestamp)
{
    // Checked first, so the statistics are not fetched when no filter would paint.
    if (!hasFilterToPaint() || !device)
        return;
    Statistics statistics = m_player ? m_player->statistics() : Statistics();
    // The picture is not available on this path: the frame has an empty image and carries just the
    // timestamp, so filters have to draw through their context.
    VideoFrame frame(QImage(), timestamp);
    for (VideoFilter *filter : qAsConst(m_filters)) {
        if (!filter->isEnabled() || !filter->isSupported(VideoFilterContext::Painter)
            || filter->drawsNothing())
            continue;
        VideoFilterContext *context = filter->context();
        if (!context->begin(device, area))
            continue;
        filter->apply(&statistics, &frame);
        context->end();
    }
}

} // namespace VeVU
