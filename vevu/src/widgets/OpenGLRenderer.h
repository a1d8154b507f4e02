#pragma once

#include <VeVU/OpenGLVideo.h>
#include <VeVU/VideoRenderer.h>

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTemporaryFile>

#include <memory>

class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QPaintDevice;

namespace VeVU {

class GLSLFilter;
class MpvRenderContext;

// What the OpenGL renderers share: the engine's render context on the renderer's GL context,
// the GLSL filter's pass through an intermediate frame buffer, the user shader and the colour
// values. The concrete renderer owns the GL context and its surface and decides when to paint.
class OpenGLRenderer : public VideoRenderer
{
public:
    explicit OpenGLRenderer(VideoRendererId id);
    ~OpenGLRenderer() override;

    VideoRendererId id() const override { return m_id; }
    bool isAvailable() const override { return true; }
    // "null" until the render context exists: a load without one would lose its video.
    QByteArray engineVideoOutput() const override;
    OpenGLVideo *opengl() const override { return m_opengl.get(); }
    bool isReadyForVideo() const override { return glContext() != nullptr; }
    ColourAdjustment colourAdjustment() const override { return ShaderColourAdjustment; }

    bool setBrightness(double value) override;
    bool setContrast(double value) override;
    bool setHue(double value) override;
    bool setSaturation(double value) override;
    void onFiltersChanged() override { schedulePaint(); }

protected:
    void attachEngine(MpvSession *session, AVPlayer *player) override;

    // The renderer's GL context, nullptr until it has one.
    virtual QOpenGLContext *glContext() const = 0;
    virtual void makeGLCurrent() = 0;
    virtual void doneGLCurrent() = 0;
    // Asks for a paint on the GUI thread soon.
    virtual void schedulePaint() = 0;
    // A new engine picture is due: painted at once where the renderer can.
    virtual void paintNewPicture() { schedulePaint(); }

    // A new GL context exists: the engine draws through it from now on.
    void glContextCreated();
    // Frees everything made on the GL context; the concrete renderer calls it before the
    // context goes and in its destructor (the render context needs the GL context).
    void releaseGL();
    // Draws the engine's current picture into `framebuffer` (device pixels), then the painter
    // filters over it through `overlay` (which paints into the same frame buffer).
    void paintFrame(unsigned framebuffer, int width, int height, QPaintDevice *overlay);
    // The painted frame is on the screen.
    void reportSwap();

private:
    void createRenderContext();
    void applyUserShader();
    bool applyColour(const char *property, double value);
    GLSLFilter *activeGLSLFilter();
    void paintThroughFilter(GLSLFilter *filter, unsigned framebuffer, int width, int height);
    bool prepareFilterProgram(GLSLFilter *filter);

    VideoRendererId m_id;
    std::unique_ptr<OpenGLVideo> m_opengl;
    std::unique_ptr<MpvRenderContext> m_context;
    std::unique_ptr<QTemporaryFile> m_shaderFile;
    std::unique_ptr<QOpenGLFramebufferObject> m_intermediate;
    std::unique_ptr<QOpenGLShaderProgram> m_filterProgram;
    QString m_filterProgramSource;
    QPointer<OpenGLVideo> m_watchedFilterShader; // of the active GLSL filter
    QMetaObject::Connection m_filterShaderConnection;
    bool m_newPicture = false;     // the engine has a picture not yet swapped to the screen
    QHash<QString, int> m_colours; // engine property -> value, kept across engines
};

} // namespace VeVU
