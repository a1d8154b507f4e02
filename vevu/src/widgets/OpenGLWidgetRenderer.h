#pragma once

#include "OpenGLRenderer.h"

#include <QOpenGLWidget>

namespace VeVU {

// Draws the engine's OpenGL output into a QOpenGLWidget, then the painter filters over it. The
// toolkit composes the widget's frame buffer into its window.
class OpenGLWidgetRenderer : public QOpenGLWidget, public OpenGLRenderer
{
    Q_OBJECT
public:
    explicit OpenGLWidgetRenderer(VideoRendererId id, QWidget *parent = nullptr);
    ~OpenGLWidgetRenderer() override;

    QWidget *widget() override { return this; }

protected:
    QSizeF rendererSize() const override { return size(); }
    QOpenGLContext *glContext() const override { return context(); }
    void makeGLCurrent() override { makeCurrent(); }
    void doneGLCurrent() override { doneCurrent(); }
    void schedulePaint() override { update(); }
    void initializeGL() override;
    void paintGL() override;
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace VeVU
