#pragma once

#include "OpenGLRenderer.h"

#include <QWidget>

#include <memory>

class QOffscreenSurface;
class QOpenGLPaintDevice;
class QWindow;

namespace VeVU {

// Draws the engine's OpenGL output and the painter filters over it straight into the widget's
// own native window and swaps it there: nothing is composed with the rest of the window. Mouse,
// key and drop events reach the widget as they reach any other.
class DirectOpenGLRenderer : public QWidget, public OpenGLRenderer
{
    Q_OBJECT
public:
    explicit DirectOpenGLRenderer(VideoRendererId id, QWidget *parent = nullptr);
    ~DirectOpenGLRenderer() override;

    QWidget *widget() override { return this; }
    // OpenGL draws on the screen; the toolkit's painter never does.
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    QSizeF rendererSize() const override { return size(); }
    QOpenGLContext *glContext() const override { return m_glContext.get(); }
    void makeGLCurrent() override;
    void doneGLCurrent() override;
    void schedulePaint() override;
    void paintNewPicture() override { paintNow(); }
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The native window while it exists and can take OpenGL.
    QWindow *glWindow() const;
    QWindow *remadeAsOpenGLWindow();
    bool createGLContext(QWindow *window);
    void paintNow();

    // The GL context outlives native windows (reparenting and full screen may replace them);
    // without one the context is made current on the offscreen surface.
    std::unique_ptr<QOpenGLContext> m_glContext;
    std::unique_ptr<QOffscreenSurface> m_offscreen;
    std::unique_ptr<QOpenGLPaintDevice> m_overlay;
    bool m_paintQueued = false;
};

} // namespace VeVU
