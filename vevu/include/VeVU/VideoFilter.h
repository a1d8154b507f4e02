#pragma once

#include <VeVU/Filter.h>
#include <VeVU/VideoFilterContext.h>

#include <memory>

namespace VeVU {

class AVPlayer;
class Statistics;
class VideoFrame;
class VideoOutput;

// A filter that draws over every displayed frame through its context().
class VideoFilter : public Filter
{
    Q_OBJECT
public:
    explicit VideoFilter(QObject *parent = nullptr);
    ~VideoFilter() override;

    VideoFilterContext *context();
    virtual bool isSupported(VideoFilterContext::Type type) const;
    // True while the filter would draw nothing: outputs then open no painter for it (on an
    // OpenGL output the first painter compiles the painter's shaders, tens of ms).
    virtual bool drawsNothing() const { return false; }
    bool installTo(VideoOutput *output);
    bool installTo(AVPlayer *player, int index = 0x7fffffff);

    // Called by the video output for each frame while the context is open on it.
    void apply(Statistics *statistics, VideoFrame *frame);

protected:
    virtual void process(Statistics *statistics, VideoFrame *frame = nullptr) = 0;

private:
    std::unique_ptr<VideoFilterContext> m_context;
};

} // namespace VeVU
