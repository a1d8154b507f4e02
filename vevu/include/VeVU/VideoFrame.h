#pragma once

#include <QImage>

namespace VeVU {

// A decoded picture handed to video filters: an RGB image and its presentation time.
class VideoFrame
{
public:
    VideoFrame() = default;
    VideoFrame(const QImage &image, double timestamp) : m_image(image), m_timestamp(timestamp) {}

    bool isValid() const { return !m_image.isNull(); }
    QImage image() const { return m_image; }
    QImage &imageRef() { return m_image; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    double timestamp() const { return m_timestamp; } // seconds

private:
    QImage m_image;
    double m_timestamp = 0;
};

} // namespace VeVU
