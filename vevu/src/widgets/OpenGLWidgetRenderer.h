#pragma once

#include <VeVU/OpenGLVideo.h>
#include <VeVU/VideoRenderer.h>

#include <QHash>
#include <QOpenGLWidget>
#include <QTemporaryFile>

#include <memory>

class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

namespace VeVU {

class GLSLFilter;
class MpvRenderContext;

// Draws the engine's OpenGL output into a QOpenGLWidget, then the painter filters over it.
class OpenGLWidgetRenderer : public QOpenGLWidget, public VideoRenderer
{
    Q_OBJECT
public:
    explicit OpenGLWidgetRenderer(VideoRendererId id, QWidget *parent = nullptr);
    ~OpenGLWidgetRenderer() override;

    VideoRendererId id() const override { return m_id; }
    bool isAvailable() const override { return true; }
    QWidget *widget() override { return this; }
    // "null" until the render context exists: a load without one would lose its video.
    QByteArray engineVideoOutput() const override;
    OpenGLVideo *opengl() const override { return m_opengl; }

    bool setBrightness(double value) override;
    bool setContrast(double value) override;
    bool setHue(double value) override;
    bool setSaturation(double value) override;

protected:
    void attachEngine(MpvSession *session, AVPlayer *player) override;
    QSizeF rendererSize() const override { return size(); }
    void initializeGL() override;
    void paintGL() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createRenderContext();
    void releaseRenderContext();
    void applyUserShader();
    bool applyColour(const char *property, double value);
    GLSLFilter *activeGLSLFilter() const;
    void paintThroughFilter(GLSLFilter *filter, int width, int height);
    bool prepareFilterProgram(GLSLFilter *filter);

    VideoRendererId m_id;
    OpenGLVideo *m_opengl;
    std::unique_ptr<MpvRenderContext> m_context;
    std::unique_ptr<QTemporaryFile> m_shaderFile;
    std::unique_ptr<QOpenGLFramebufferObject> m_intermediate;
    std::unique_ptr<QOpenGLShaderProgram> m_filterProgram;
    QString m_filterProgramSource;
    bool m_newPicture = false;     // the engine has a picture not yet swapped to the screen
    QHash<QString, int> m_colours; // engine property -> value, kept across engines
};

} // namespace VeVU
