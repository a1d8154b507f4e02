#pragma once

#include <QImage>
#include <QString>

namespace VeVU {

// A picture's pixel layout, as renderers and filters name it.
class VideoFormat
{
public:
    enum PixelFormat {
        Format_Invalid = -1,
        Format_ARGB32 = 0,
        Format_BGRA32 = 1,
        Format_ABGR32 = 2,
        Format_RGBA32 = 3,
        Format_RGB32 = 4, // 0xffRRGGBB in native order, what the software output draws
        Format_BGR32 = 5,
        Format_RGB24 = 6,
        Format_BGR24 = 7,
        Format_RGB565 = 8,
        Format_RGB555 = 9,
        Format_YUV444P = 10,
        Format_YUV422P = 11,
        Format_YUV420P = 12,
        Format_NV12 = 13,
        Format_NV21 = 14,
        Format_UYVY = 15,
        Format_YUYV = 16,
        Format_Y8 = 17,
        Format_Count
    };

    VideoFormat(PixelFormat format = Format_Invalid);

    PixelFormat pixelFormat() const { return m_format; }
    bool isValid() const { return m_format != Format_Invalid; }
    bool isRGB() const;
    // The engine's name of the format ("bgr0", "yuv420p", ...), empty when invalid.
    QString name() const;
    // The matching QImage format, QImage::Format_Invalid for planar and YUV formats.
    QImage::Format imageFormat() const;

    bool operator==(const VideoFormat &other) const { return m_format == other.m_format; }
    bool operator!=(const VideoFormat &other) const { return m_format != other.m_format; }

private:
    PixelFormat m_format;
};

} // namespace VeVU
