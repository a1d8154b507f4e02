#pragma once

#include <VeVU/VideoRenderer.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <memory>

class QPainter;

namespace VeVU {

class MpvRenderContext;

// Paints the engine's software output with QPainter, then the painter filters over it.
class WidgetRenderer : public QWidget, public VideoRenderer
{
    Q_OBJECT
public:
    explicit WidgetRenderer(QWidget *parent = nullptr);
    ~WidgetRenderer() override;

    VideoRendererId id() const override { return VideoRendererId_Widget; }
    bool isAvailable() const override { return true; }
    QWidget *widget() override { return this; }
    // "null" until the render context exists: a load without one would lose its video.
    QByteArray engineVideoOutput() const override;

protected:
    void attachEngine(MpvSession *session, AVPlayer *player) override;
    QSizeF rendererSize() const override { return size(); }
    // The software output crashes on turned pictures: QPainter turns them instead.
    bool engineRotates() const override { return false; }
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Draws the engine's picture at `size` into the reused buffer; false when there is none.
    bool renderPicture(const QSize &size);
    // Draws the engine's picture straight into the pixels the painter paints on, when they have
    // the layout the engine needs; false when they have not (or there is no picture).
    bool renderInPlace(QPainter &painter, const QPaintEvent &event);

    struct FreeDeleter {
        void operator()(uchar *pixels) const { std::free(pixels); }
    };

    std::unique_ptr<MpvRenderContext> m_context;
    // The engine draws every frame into the same 64-byte aligned pixels; they are allocated
    // again only when the picture's size changes.
    std::unique_ptr<uchar, FreeDeleter> m_pixels;
    QImage m_picture;          // wraps m_pixels
    bool m_newPicture = false; // the engine has a picture not yet painted
};

} // namespace VeVU
