#pragma once

#include <VeVU/VideoRenderer.h>

#include <QImage>
#include <QWidget>

#include <memory>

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
    std::unique_ptr<MpvRenderContext> m_context;
    bool m_newPicture = false; // the engine has a picture not yet painted
};

} // namespace VeVU
