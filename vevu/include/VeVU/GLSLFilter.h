#pragma once

#include <VeVU/VideoFilter.h>

namespace VeVU {

class OpenGLVideo;

// Makes an OpenGL renderer draw its video into an intermediate frame buffer first and then
// onto the widget through the filter's own opengl() shader. Only OpenGL renderers use it.
class GLSLFilter : public VideoFilter
{
    Q_OBJECT
public:
    explicit GLSLFilter(QObject *parent = nullptr);
    ~GLSLFilter() override;

    bool isSupported(VideoFilterContext::Type type) const override;
    OpenGLVideo *opengl() const { return m_opengl; }

protected:
    void process(Statistics *statistics, VideoFrame *frame) override;

private:
    OpenGLVideo *m_opengl;
};

} // namespace VeVU
