#include "DirectOpenGLRenderer.h"

#include <VeVU/AVPlayer.h>

#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <QWindow>

#include <utility>

namespace VeVU {

DirectOpenGLRenderer::DirectOpenGLRenderer(VideoRendererId id, QWidget *parent)
    : QWidget(parent), OpenGLRenderer(id)
{
    // Only this widget needs a window of its own, not the widgets it is placed in (set first:
    // with a parent the native window is made at once).
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

DirectOpenGLRenderer::~DirectOpenGLRenderer()
{
    // Detach while this class still exists: the render context needs our GL context.
    if (player())
        player()->setRenderer(nullptr);
    releaseGL();
    if (m_glContext) {
        makeGLCurrent();
        m_overlay.reset();
        doneGLCurrent();
    }
}

QWindow *DirectOpenGLRenderer::glWindow() const
{
    QWindow *window = windowHandle();
    return window && window->handle() && window->supportsOpenGL() ? window : nullptr;
}

// In a program whose widgets are raster only, Qt makes this native window a raster surface: it is
// made again as an OpenGL surface, which loads the OpenGL integration only now.
QWindow *DirectOpenGLRenderer::remadeAsOpenGLWindow()
{
    QWindow *window = windowHandle();
    if (!window || !window->handle() || window->surfaceType() != QSurface::RasterSurface)
        return nullptr;
    // Hidden around the change so that the new native window is mapped again.
    const bool visible = isVisible();
    const bool focused = hasFocus();
    if (visible)
        hide();
    window->setSurfaceType(QSurface::OpenGLSurface);
    window->destroy();
    window->create();
    if (visible)
        show();
    if (focused)
        setFocus();
    return glWindow();
}

bool DirectOpenGLRenderer::createGLContext(QWindow *window)
{
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(window->requestedFormat());
    context->setScreen(window->screen());
    if (!context->create()) {
        qWarning("VeVU: no OpenGL context for the video window");
        return false;
    }
    m_offscreen = std::make_unique<QOffscreenSurface>(window->screen());
    m_offscreen->setFormat(context->format());
    m_offscreen->create();
    m_glContext = std::move(context);
    glContextCreated();
    return true;
}

void DirectOpenGLRenderer::makeGLCurrent()
{
    if (!m_glContext)
        return;
    if (QWindow *window = glWindow())
        m_glContext->makeCurrent(window);
    else
        m_glContext->makeCurrent(m_offscreen.get());
}

void DirectOpenGLRenderer::doneGLCurrent()
{
    if (m_glContext)
        m_glContext->doneCurrent();
}

void DirectOpenGLRenderer::schedulePaint()
{
    // One paint for a burst of requests, after the events already queued.
    if (std::exchange(m_paintQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_paintQueued = false;
            paintNow();
        },
        Qt::QueuedConnection);
}

void DirectOpenGLRenderer::paintEvent(QPaintEvent *)
{
    paintNow();
}

void DirectOpenGLRenderer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The context (and with it the engine's render context) is made while the window system
    // maps the window, on the offscreen surface, so that a load need not wait for the first
    // expose.
    if (!m_glContext) {
        QWindow *window = glWindow();
        if (window)
            createGLContext(window);
    }
}

void DirectOpenGLRenderer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyGeometry();
}

void DirectOpenGLRenderer::paintNow()
{
    QWindow *window = glWindow();
    if (!window)
        window = remadeAsOpenGLWindow();
    if (!window || !window->isExposed())
        return;
    if (!m_glContext && !createGLContext(window))
        return;
    if (!m_glContext->makeCurrent(window))
        return;
    if (!m_overlay)
        m_overlay = std::make_unique<QOpenGLPaintDevice>();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    m_overlay->setSize(pixels);
    m_overlay->setDevicePixelRatio(ratio);
    paintFrame(m_glContext->defaultFramebufferObject(), pixels.width(), pixels.height(),
               m_overlay.get());
    m_glContext->swapBuffers(window);
    // Not left current: the native window may go before the next paint.
    m_glContext->doneCurrent();
    reportSwap();
}

} // namespace VeVU
