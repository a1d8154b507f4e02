#pragma once

#include "OSD.h"

#include <VeVU/VideoFilter.h>

// Draws the OSD text centred over every displayed frame.
class OSDFilter : public VeVU::VideoFilter, public VeVU::OSD
{
    Q_OBJECT

public:
    explicit OSDFilter(QObject *parent = nullptr);

    bool isSupported(VeVU::VideoFilterContext::Type type) const override;
    bool drawsNothing() const override { return showType() == ShowNone; }

protected:
    void process(VeVU::Statistics *statistics, VeVU::VideoFrame *frame = nullptr) override;
};
