#pragma once

#include <VeVU/FilterHost.h>

#include <QList>
#include <QRectF>
#include <QSize>

class QPaintDevice;
class QWidget;

namespace VeVU {

class AVPlayer;
class MpvSession;
class Statistics;
class VideoFilter;
class VideoFrame;

using VideoRendererId = int;

// Where a player's pictures go. Renderers implement it; a player without one decodes to the
// engine's null output. The player binds the output to its engine before the first load.
class VideoOutput : public FilterHost
{
public:
    enum OutAspectRatioMode {
        RendererAspectRatio = 0,
        VideoAspectRatio = 1,
        CustomAspectRatio = 2
    };

    VideoOutput() = default;
    ~VideoOutput() override;
    VideoOutput(const VideoOutput &) = delete;
    VideoOutput &operator=(const VideoOutput &) = delete;

    virtual VideoRendererId id() const = 0;
    virtual bool isAvailable() const = 0;
    virtual QWidget *widget() { return nullptr; }
    // The engine's video output it needs ("libmpv" for outputs drawing through the render API).
    virtual QByteArray engineVideoOutput() const = 0;

    virtual void setOutAspectRatioMode(OutAspectRatioMode mode) { m_aspectMode = mode; }
    OutAspectRatioMode outAspectRatioMode() const { return m_aspectMode; }
    virtual void setOutAspectRatio(double ratio) { m_aspectRatio = ratio; }
    double outAspectRatio() const { return m_aspectRatio; }
    virtual void setOrientation(int degrees) { m_orientation = ((degrees % 360) + 360) % 360; }
    int orientation() const { return m_orientation; }
    // In frame pixels; an empty rectangle means the whole frame.
    virtual void setRegionOfInterest(const QRectF &roi) { m_roi = roi; }
    QRectF regionOfInterest() const { return m_roi; }
    QRectF realROI() const;
    // The frame's size as displayed (after orientation).
    QSize videoFrameSize() const { return m_frameSize; }

    // Colour adjustment in the output itself; false when it has none.
    virtual bool setBrightness(double) { return false; }
    virtual bool setContrast(double) { return false; }
    virtual bool setHue(double) { return false; }
    virtual bool setSaturation(double) { return false; }

    bool installFilter(VideoFilter *filter, int index = 0x7fffffff);
    bool uninstallFilter(Filter *filter) override;
    QList<VideoFilter *> filters() const { return m_filters; }

protected:
    friend class AVPlayer;
    // The player hands over its engine (both nullptr on detach).
    virtual void attachEngine(MpvSession *session, AVPlayer *player)
    {
        m_session = session;
        m_player = player;
    }
    MpvSession *engine() const { return m_session; }
    // The player whose statistics the filters are given.
    AVPlayer *player() const { return m_player; }
    void setVideoFrameSize(const QSize &size) { m_frameSize = size; }
    // Runs the enabled filters over a frame while `frame` is being painted.
    void applyFilters(Statistics *statistics, VideoFrame *frame);
    // Runs them over `area` of a paint device showing the frame at `timestamp` seconds.
    void applyFilters(QPaintDevice *device, const QRect &area, double timestamp);
    // Whether a filter would draw on a painter now.
    bool hasFilterToPaint() const;
    // A drawing filter came or went: an output repaints what it shows, so that a paused
    // picture gains or loses the filter's drawing at once.
    virtual void onFiltersChanged() {}

private:
    MpvSession *m_session = nullptr;
    AVPlayer *m_player = nullptr;
    QList<VideoFilter *> m_filters;
    OutAspectRatioMode m_aspectMode = VideoAspectRatio;
    double m_aspectRatio = 0;
    int m_orientation = 0;
    QRectF m_roi;
    QSize m_frameSize;
};

} // namespace VeVU
