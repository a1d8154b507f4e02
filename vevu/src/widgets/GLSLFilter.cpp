#include <VeVU/GLSLFilter.h>

#include <VeVU/OpenGLVideo.h>

namespace VeVU {

GLSLFilter::GLSLFilter(QObject *parent) : VideoFilter(parent), m_opengl(new OpenGLVideo(this)) {}

GLSLFilter::~GLSLFilter() = default;

bool GLSLFilter::isSupported(VideoFilterContext::Type type) const
{
    return type == VideoFilterContext::OpenGL;
}

void GLSLFilter::process(Statistics *, VideoFrame *)
{
    // Nothing to draw: the OpenGL renderer routes its picture through this filter's shader.
}

} // namespace VeVU
