/*
 * Describes pixel formats through one table that gives the engine's name and the matching QImage
 * format. The constructor turns values outside the enum into Format_Invalid, and the lookups check
 * isValid() before using the value as an index.
 */
#include <VeVU/VideoFormat.h>

#include <iterator>

namespace VeVU {

namespace {

struct FormatInfo {
    const char *name; // the engine's (and FFmpeg's) name
    // Format_Invalid where the table offers no QImage equivalent, as for the planar YUV formats.
    QImage::Format image;
};

// Indexed by PixelFormat.
const FormatInfo kFormats[] = {
    {"argb", QImage::Format_Invalid},    {"bgra", QImage::Format_ARGB32},
    {"abgr", QImage::Format_Invalid},    {"rgba", QImage::Format_RGBA8888},
    {"bgr0", QImage::Format_RGB32},      {"rgb0", QImage::Format_RGBX8888},
    {"rgb24", QImage::Format_RGB888},    {"bgr24", QImage::Format_BGR888},
    {"rgb565", QImage::Format_RGB16},    {"rgb555", QImage::Format_RGB555},
    {"yuv444p", QImage::Format_Invalid}, {"yuv422p", QImage::Format_Invalid},
    {"yuv420p", QImage::Format_Invalid}, {"nv12", QImage::Format_Invalid},
    {"nv21", QImage::Format_Invalid},    {"uyvy422", QImage::Format_Invalid},
    {"yuyv422", QImage::Format_Invalid}, {"gray", QImage::Format_Grayscale8},
};
// Catches a missing or surplus row, but not rows in the wrong order.
static_assert(std::size(kFormats) == VideoFormat::Format_Count, "one entry per pixel format");

} // namespace

VideoFormat::VideoFormat(PixelFormat format)
    : m_format(format >= 0 && format < Format_Count ? format : Format_Invalid)
{}

bool VideoFormat::isRGB() const
{
    // Relies on the enum order: the RGB formats come first and Format_RGB555 is the last of them.
    return isValid() && m_format <= Format_RGB555;
}

QString VideoFormat::name() const
{
    return isValid() ? QString::fromLatin1(kFormats[m_format].name) : QString();
}

QImage::Format VideoFormat::imageFormat() const
{
    return isValid() ? kFormats[m_format].image : QImage::Format_Invalid;
}

} // namespace VeVU
