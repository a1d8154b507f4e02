/*
 * Asks whether the renderer uses OpenGL and forces raster widgets only if it does not.
 */
#include "RasterStart.h"

#include <VeVU/VideoRenderer.h>

#include <QCoreApplication>

bool startWithoutOpenGLFor(VeVU::VideoRendererId renderer)
{
    if (VeVU::VideoRenderer::usesOpenGL(renderer))
        return false;
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    return true;
}
