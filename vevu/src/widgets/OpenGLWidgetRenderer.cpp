#include "OpenGLWidgetRenderer.h"

#include <VeVU/AVPlayer.h>

#include <QOpenGLContext>

namespace VeVU {

OpenGLWidgetRenderer::OpenGLWidgetRenderer(VideoRendererId id, QWidget *parent)
    : QOpenGLWidget(parent), OpenGLRenderer(id)
{
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] { reportSwap(); });
}

OpenGLWidgetRenderer::~OpenGLWidgetRenderer()
{
    // Detach while this class still exists: the render context needs our GL context.
    if (player())
        player()->setRenderer(nullptr);
    releaseGL();
    // The base class destroys the context after the OpenGLRenderer part is gone: its
    // aboutToBeDestroyed must not reach releaseGL() again.
    if (QOpenGLContext *glContext = context())
        disconnect(glContext, nullptr, this, nullptr);
}

void OpenGLWidgetRenderer::initializeGL()
{
    // A new GL context (first show, or the widget moved to another window).
    connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { releaseGL(); },
        Qt::DirectConnection);
    glContextCreated();
}

void OpenGLWidgetRenderer::resizeEvent(QResizeEvent *event)
{
    QOpenGLWidget::resizeEvent(event);
    applyGeometry();
}

void OpenGLWidgetRenderer::paintGL()
{
    const qreal ratio = devicePixelRatioF();
    paintFrame(defaultFramebufferObject(), qRound(width() * ratio), qRound(height() * ratio), this);
}

} // namespace VeVU
