#pragma once

#include <VeVU/VideoShader.h>

#include <QObject>
#include <QPointer>

namespace VeVU {

// The OpenGL side of a renderer: the user shader applied to its picture.
class OpenGLVideo : public QObject
{
    Q_OBJECT
public:
    explicit OpenGLVideo(QObject *parent = nullptr);
    ~OpenGLVideo() override;

    // Not owned; nullptr (or the shader's destruction) restores the plain picture.
    void setUserShader(VideoShader *shader);
    VideoShader *userShader() const { return m_shader; }

signals:
    // The shader was replaced or one of its parts changed.
    void userShaderChanged();

private:
    QPointer<VideoShader> m_shader;
};

} // namespace VeVU
