#include "OSDFilter.h"

OSDFilter::OSDFilter(QObject *parent) : VeVU::VideoFilter(parent) {}

bool OSDFilter::isSupported(VeVU::VideoFilterContext::Type type) const
{
    return type == VeVU::VideoFilterContext::Painter || type == VeVU::VideoFilterContext::X11;
}

void OSDFilter::process(VeVU::Statistics *statistics, VeVU::VideoFrame *)
{
    if (showType() == ShowNone || !statistics)
        return;
    VeVU::VideoFilterContext *painter = context();
    painter->drawPlainText(painter->rect, Qt::AlignCenter, text(*statistics));
}
