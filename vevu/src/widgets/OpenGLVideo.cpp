/*
 * Keeps the user's shader for the OpenGL output and reports its replacement, its edits and its
 * destruction through the single signal userShaderChanged.
 */
#include <VeVU/OpenGLVideo.h>

#include <VeVU/VideoShader.h>

namespace VeVU {

OpenGLVideo::OpenGLVideo(QObject *parent) : QObject(parent) {}

OpenGLVideo::~OpenGLVideo() = default;

void OpenGLVideo::setUserShader(VideoShader *shader)
{
    if (shader == m_shader)
        return;
    // Otherwise edits to the replaced shader would still be reported.
    if (m_shader)
        disconnect(m_shader, nullptr, this, nullptr);
    m_shader = shader;
    if (shader) {
        connect(shader, &VideoShader::changed, this, &OpenGLVideo::userShaderChanged);
        connect(shader, &QObject::destroyed, this, &OpenGLVideo::userShaderChanged);
    }
    emit userShaderChanged();
}

} // namespace VeVU
