#include "OpenGLWidgetRenderer.h"

#include "mpv/MpvRenderContext.h"
#include "mpv/MpvSession.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/GLSLFilter.h>
#include <VeVU/VideoShader.h>

#include <QDebug>
#include <QDir>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPainter>

#include <utility>

namespace VeVU {

namespace {

void *resolveProc(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

const char kQuadVertexShader[] = "#version 130\n"
                                 "in vec2 vevu_vertex;\n"
                                 "out vec2 vevu_pos;\n"
                                 "void main() {\n"
                                 "    vevu_pos = vevu_vertex * 0.5 + 0.5;\n"
                                 "    gl_Position = vec4(vevu_vertex, 0.0, 1.0);\n"
                                 "}\n";

const char kPlainSample[] = "vec4 sample2d(sampler2D tex, vec2 pos, int p) {\n"
                            "    return texture(tex, pos);\n"
                            "}\n";

} // namespace

OpenGLWidgetRenderer::OpenGLWidgetRenderer(VideoRendererId id, QWidget *parent)
    : QOpenGLWidget(parent), m_id(id), m_opengl(new OpenGLVideo(this))
{
    connect(m_opengl, &OpenGLVideo::userShaderChanged, this,
            &OpenGLWidgetRenderer::applyUserShader);
}

OpenGLWidgetRenderer::~OpenGLWidgetRenderer()
{
    // Detach while this class still exists: the render context needs our GL context.
    if (player())
        player()->setRenderer(nullptr);
    releaseRenderContext();
}

QByteArray OpenGLWidgetRenderer::engineVideoOutput() const
{
    return m_context ? QByteArrayLiteral("libmpv") : QByteArrayLiteral("null");
}

void OpenGLWidgetRenderer::attachEngine(MpvSession *session, AVPlayer *player)
{
    if (session != engine())
        releaseRenderContext();
    VideoRenderer::attachEngine(session, player);
    if (session && !m_context && context())
        createRenderContext();
    if (session) {
        for (auto it = m_colours.cbegin(); it != m_colours.cend(); ++it)
            session->setProperty(it.key(), it.value());
        applyUserShader();
        update();
    }
}

void OpenGLWidgetRenderer::initializeGL()
{
    // A new GL context (first show, or the widget moved to another window).
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
            &OpenGLWidgetRenderer::releaseRenderContext, Qt::DirectConnection);
    if (engine() && !m_context)
        createRenderContext();
}

void OpenGLWidgetRenderer::createRenderContext()
{
    makeCurrent();
    m_context = MpvRenderContext::createOpenGL(engine(), &resolveProc, nullptr);
    doneCurrent();
    if (!m_context)
        return;
    connect(m_context.get(), &MpvRenderContext::frameReady, this, [this] {
        if (m_context && m_context->update()) {
            m_newPicture = true;
            update();
        }
    });
    connect(this, &QOpenGLWidget::frameSwapped, m_context.get(), [this] {
        m_context->reportSwap();
        if (std::exchange(m_newPicture, false))
            frameShown();
    });
}

void OpenGLWidgetRenderer::releaseRenderContext()
{
    if (!m_context && !m_intermediate && !m_filterProgram)
        return;
    makeCurrent();
    m_context.reset();
    m_intermediate.reset();
    m_filterProgram.reset();
    m_filterProgramSource.clear();
    doneCurrent();
}

void OpenGLWidgetRenderer::resizeEvent(QResizeEvent *event)
{
    QOpenGLWidget::resizeEvent(event);
    applyGeometry();
}

void OpenGLWidgetRenderer::paintGL()
{
    const qreal ratio = devicePixelRatioF();
    const int width = qRound(this->width() * ratio);
    const int height = qRound(this->height() * ratio);
    if (!m_context) {
        context()->functions()->glClearColor(0, 0, 0, 1);
        context()->functions()->glClear(GL_COLOR_BUFFER_BIT);
    } else if (GLSLFilter *filter = activeGLSLFilter()) {
        paintThroughFilter(filter, width, height);
    } else {
        m_context->renderOpenGL(static_cast<int>(defaultFramebufferObject()), width, height, true);
    }
    paintFilters(this);
}

GLSLFilter *OpenGLWidgetRenderer::activeGLSLFilter() const
{
    for (VideoFilter *filter : filters()) {
        auto *glsl = qobject_cast<GLSLFilter *>(filter);
        if (!glsl || !glsl->isEnabled())
            continue;
        // A new shader in the filter shows without waiting for the next frame.
        connect(glsl->opengl(), &OpenGLVideo::userShaderChanged, this,
                QOverload<>::of(&QOpenGLWidget::update), Qt::UniqueConnection);
        return glsl;
    }
    return nullptr;
}

// The engine draws into an intermediate buffer; the filter's shader copies it to the widget.
void OpenGLWidgetRenderer::paintThroughFilter(GLSLFilter *filter, int width, int height)
{
    if (!m_intermediate || m_intermediate->size() != QSize(width, height))
        m_intermediate = std::make_unique<QOpenGLFramebufferObject>(width, height);
    m_context->renderOpenGL(static_cast<int>(m_intermediate->handle()), width, height, true);
    QOpenGLFunctions *gl = context()->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    gl->glViewport(0, 0, width, height);
    if (!prepareFilterProgram(filter))
        return;
    static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    m_filterProgram->bind();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, m_intermediate->texture());
    m_filterProgram->setUniformValue("vevu_texture", 0);
    m_filterProgram->enableAttributeArray(0);
    m_filterProgram->setAttributeArray(0, GL_FLOAT, quad, 2);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    m_filterProgram->disableAttributeArray(0);
    m_filterProgram->release();
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

namespace {

QString filterFragmentShader(const QString &header, const QString &sample,
                             const QString &postProcess)
{
    return QStringLiteral("#version 130\nuniform sampler2D vevu_texture;\nin vec2 vevu_pos;\n")
           + header + QLatin1Char('\n')
           + (sample.trimmed().isEmpty() ? QString::fromLatin1(kPlainSample) : sample)
           + QStringLiteral(
               "\nvoid main() {\n    gl_FragColor = sample2d(vevu_texture, vevu_pos, 0);\n")
           + postProcess + QStringLiteral("\n}\n");
}

std::unique_ptr<QOpenGLShaderProgram> buildProgram(const QString &fragmentSource)
{
    auto program = std::make_unique<QOpenGLShaderProgram>();
    program->addShaderFromSourceCode(QOpenGLShader::Vertex, kQuadVertexShader);
    program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource);
    program->bindAttributeLocation("vevu_vertex", 0);
    if (program->link())
        return program;
    qWarning().noquote() << "VeVU: the GLSL filter's shader does not build:" << program->log();
    return nullptr;
}

} // namespace

// The filter's shader, or a plain copy when it has none or it does not build.
bool OpenGLWidgetRenderer::prepareFilterProgram(GLSLFilter *filter)
{
    const VideoShader *shader = filter->opengl()->userShader();
    const QString source =
        shader ? filterFragmentShader(shader->userShaderHeader(), shader->userSample(),
                                      shader->userPostProcess())
               : filterFragmentShader({}, {}, {});
    if (source == m_filterProgramSource)
        return m_filterProgram != nullptr;
    m_filterProgramSource = source;
    m_filterProgram = buildProgram(source);
    if (!m_filterProgram)
        m_filterProgram = buildProgram(filterFragmentShader({}, {}, {}));
    return m_filterProgram != nullptr;
}

void OpenGLWidgetRenderer::applyUserShader()
{
    MpvSession *session = engine();
    if (!session)
        return;
    const VideoShader *shader = m_opengl->userShader();
    if (!shader) {
        session->setProperty(QStringLiteral("glsl-shaders"), QStringList());
        m_shaderFile.reset();
        return;
    }
    // The engine reads user shaders from files; each version gets a new one so it reloads.
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath()
                                                 + QStringLiteral("/vevu-shader-XXXXXX.glsl"));
    if (!file->open()) {
        qWarning("VeVU: no file for the user shader");
        return;
    }
    file->write(shader->engineShader().toUtf8());
    file->flush();
    session->setProperty(QStringLiteral("glsl-shaders"), QStringList{file->fileName()});
    m_shaderFile = std::move(file);
}

bool OpenGLWidgetRenderer::applyColour(const char *property, double value)
{
    // The real value is -1..1; the engine takes -100..100.
    const QString name = QString::fromLatin1(property);
    m_colours.insert(name, qRound(qBound(-1.0, value, 1.0) * 100));
    if (MpvSession *session = engine())
        session->setProperty(name, m_colours.value(name));
    return true;
}

bool OpenGLWidgetRenderer::setBrightness(double value)
{
    return applyColour("brightness", value);
}

bool OpenGLWidgetRenderer::setContrast(double value)
{
    return applyColour("contrast", value);
}

bool OpenGLWidgetRenderer::setHue(double value)
{
    return applyColour("hue", value);
}

bool OpenGLWidgetRenderer::setSaturation(double value)
{
    return applyColour("saturation", value);
}

} // namespace VeVU
