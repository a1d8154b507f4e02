#pragma once

#include <VeVU/LibAVFilter.h>
#include <VeVU/VideoFilter.h>

namespace VeVU {

// A libavfilter graph in the player's video chain, ahead of display and capture.
class LibAVFilterVideo : public VideoFilter, public LibAVFilter
{
    Q_OBJECT
public:
    explicit LibAVFilterVideo(QObject *parent = nullptr);
    void setOptions(const QString &graph) override;
    bool isSupported(VideoFilterContext::Type type) const override;

protected:
    void process(Statistics *statistics, VideoFrame *frame) override;
};

} // namespace VeVU
