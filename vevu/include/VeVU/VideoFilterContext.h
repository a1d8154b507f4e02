#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRect>

class QPainter;
class QPaintDevice;

namespace VeVU {

// Where a video filter draws over a displayed frame. Drawing goes through a QPainter that the
// video output opens on its frame for the duration of one filtering pass.
class VideoFilterContext
{
public:
    enum Type { Painter = 0, OpenGL = 1, Direct2D = 2, GDI = 3, X11 = 4, None = 5 };

    VideoFilterContext();
    ~VideoFilterContext();
    VideoFilterContext(const VideoFilterContext &) = delete;
    VideoFilterContext &operator=(const VideoFilterContext &) = delete;

    Type type() const { return Painter; }
    bool isActive() const { return m_painter != nullptr; }

    // Opened and closed by the video output around a filtering pass over `device`.
    bool begin(QPaintDevice *device, const QRect &area);
    void end();

    void drawPlainText(const QRectF &area, int flags, const QString &text);
    void drawPlainText(const QPointF &position, const QString &text);
    void drawRichText(const QRectF &area, const QString &html);
    void drawImage(const QPointF &position, const QImage &image);
    void drawRect(const QRectF &area);

    QRect rect; // the frame's area
    QFont font;
    QPen pen{Qt::white};
    QBrush brush{Qt::NoBrush};
    qreal opacity = 1.0;

private:
    void prepare();
    QPainter *m_painter = nullptr;
};

} // namespace VeVU
