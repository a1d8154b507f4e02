/*
 * Draws the engine's picture into a frame buffer of the subclass's OpenGL context, optionally
 * through a GLSL filter, with the painter filters on top. The render context needs both an engine
 * and a GL context, so attachEngine() or glContextCreated(), whichever comes later, creates it. A
 * new frame sets m_newPicture and asks the subclass to paint; paintFrame() needs the GL context
 * current, and reportSwap() belongs after the buffer swap. Colours and the user shader bypass the
 * painting: they go to the engine as properties.
 */
#include "OpenGLRenderer.h"

#include "mpv/EngineProperties.h"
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

#include <utility>

namespace VeVU {

namespace {

// Resolves against the current context and gives null when there is none, which is why
// createRenderContext() makes the context current first.
void *resolveProc(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

// Turns corner positions into texture coordinates: -1 becomes -1 * 0.5 + 0.5 = 0, and 1 becomes 1.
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

OpenGLRenderer::OpenGLRenderer(VideoRendererId id) : m_id(id), m_opengl(new OpenGLVideo)
{
    // With m_opengl as the context object too, the connection ends with it, so the lambda's
    // pointer to this renderer is not used later.
    QObject::connect(m_opengl.get(), &OpenGLVideo::userShaderChanged, m_opengl.get(),
                     [this] { applyUserShader(); });
}

OpenGLRenderer::~OpenGLRenderer() = default;

QByteArray OpenGLRenderer::engineVideoOutput() const
{
    return m_context ? QByteArrayLiteral("libmpv") : QByteArrayLiteral("null");
}

void OpenGLRenderer::attachEngine(MpvSession *session, AVPlayer *player)
{
    // The render context belongs to the old session, so it is freed before the base class switches
    // engines. Attaching the same session again keeps it.
    if (session != engine())
        releaseGL();
    VideoRenderer::attachEngine(session, player);
    if (session && !m_context && glContext())
        createRenderContext();
    if (session) {
        // A newly attached engine does not know the colours set earlier, perhaps before any engine
        // was there, so they are sent again.
        for (auto it = m_colours.cbegin(); it != m_colours.cend(); ++it)
            session->setProperty(it.key(), it.value());
        applyUserShader();
        schedulePaint();
    }
}

void OpenGLRenderer::glContextCreated()
{
    if (engine() && !m_context)
        createRenderContext();
    becameReadyForVideo();
}

void OpenGLRenderer::createRenderContext()
{
    makeGLCurrent();
    m_context = MpvRenderContext::createOpenGL(engine(), &resolveProc, nullptr);
    doneGLCurrent();
    if (!m_context)
        return;
    QObject::connect(m_context.get(), &MpvRenderContext::frameReady, m_context.get(), [this] {
        // frameReady alone does not cause a paint: update() must also confirm that there is a
        // picture to draw.
        if (m_context && m_context->update()) {
            m_newPicture = true;
            paintNewPicture();
        }
    });
}

void OpenGLRenderer::releaseGL()
{
    // Returns early when nothing is held, so repeated calls are harmless and do not touch the GL
    // context.
    if (!m_context && !m_intermediate && !m_filterProgram)
        return;
    makeGLCurrent();
    m_context.reset();
    m_intermediate.reset();
    m_filterProgram.reset();
    // Without this, prepareFilterProgram() would take the same source for one already built and
    // find no program.
    m_filterProgramSource.clear();
    doneGLCurrent();
}

void OpenGLRenderer::paintFrame(unsigned framebuffer, int width, int height, QPaintDevice *overlay)
{
    QOpenGLFunctions *gl = glContext()->functions();
    // Until the engine has a render context the target is cleared to black, so no stale content
    // shows.
    if (!m_context) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    } else if (GLSLFilter *filter = activeGLSLFilter()) {
        paintThroughFilter(filter, framebuffer, width, height);
    } else {
        m_context->renderOpenGL(static_cast<int>(framebuffer), width, height, true);
    }
    if (!hasFilterToPaint())
        return;
    // A painter on a GL paint device draws into the bound frame buffer.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    paintFilters(overlay);
}

void OpenGLRenderer::reportSwap()
{
    if (!m_context)
        return;
    m_context->reportSwap();
    // Repaints without a new picture, such as after an expose, are swapped too but do not count as
    // a shown frame.
    if (std::exchange(m_newPicture, false))
        frameShown();
}

// The first enabled GLSL filter in the list wins; later ones have no effect on the picture. Only
// one filter's shader is watched at a time, so a change of winner first drops the old connection.
GLSLFilter *OpenGLRenderer::activeGLSLFilter()
{
    for (VideoFilter *filter : filters()) {
        auto *glsl = qobject_cast<GLSLFilter *>(filter);
        if (!glsl || !glsl->isEnabled())
            continue;
        // A new shader in the filter shows without waiting for the next frame.
        if (glsl->opengl() != m_watchedFilterShader) {
            QObject::disconnect(m_filterShaderConnection);
            m_watchedFilterShader = glsl->opengl();
            m_filterShaderConnection =
                QObject::connect(glsl->opengl(), &OpenGLVideo::userShaderChanged, m_opengl.get(),
                                 [this] { schedulePaint(); });
        }
        return glsl;
    }
    return nullptr;
}

// The engine draws into an intermediate buffer; the filter's shader copies it to the target.
void OpenGLRenderer::paintThroughFilter(GLSLFilter *filter, unsigned framebuffer, int width,
                                        int height)
{
    // The buffer is reused between paints and made anew only when the target's pixel size changes.
    if (!m_intermediate || m_intermediate->size() != QSize(width, height))
        m_intermediate = std::make_unique<QOpenGLFramebufferObject>(width, height);
    m_context->renderOpenGL(static_cast<int>(m_intermediate->handle()), width, height, true);
    QOpenGLFunctions *gl = glContext()->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The engine's rendering may leave another viewport behind, so it is set again before the quad
    // is drawn.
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

// The postProcess text lands inside main() after gl_FragColor is set, so it can alter the sampled
// colour. A custom sample text must define sample2d() with the signature of kPlainSample, since
// main() calls it; a blank one selects the plain copy.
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
    // Takes effect only at link time, so it precedes link(); the drawing code relies on location
    // 0.
    program->bindAttributeLocation("vevu_vertex", 0);
    if (program->link())
        return program;
    qWarning().noquote() << "VeVU: the GLSL filter's shader does not build:" << program->log();
    return nullptr;
}

} // namespace

// The filter's shader, or a plain copy when it has none or it does not build.
bool OpenGLRenderer::prepareFilterProgram(GLSLFilter *filter)
{
    const VideoShader *shader = filter->opengl()->userShader();
    const QString source =
        shader ? filterFragmentShader(shader->userShaderHeader(), shader->userSample(),
                                      shader->userPostProcess())
               : filterFragmentShader({}, {}, {});
    // A source that failed to build is remembered as well, so the plain copy stays in use and the
    // broken shader is not compiled again at each paint.
    if (source == m_filterProgramSource)
        return m_filterProgram != nullptr;
    m_filterProgramSource = source;
    m_filterProgram = buildProgram(source);
    if (!m_filterProgram)
        m_filterProgram = buildProgram(filterFragmentShader({}, {}, {}));
    return m_filterProgram != nullptr;
}

void OpenGLRenderer::applyUserShader()
{
    MpvSession *session = engine();
    if (!session)
        return;
    const VideoShader *shader = m_opengl->userShader();
    if (!shader) {
        // The engine's list is emptied before the temporary file is removed.
        session->setProperty(EngineProperty::glslShaders, QStringList());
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
    // The engine opens the file by name, so buffered text must be written out before the name is
    // sent.
    file->flush();
    session->setProperty(EngineProperty::glslShaders, QStringList{file->fileName()});
    // Replacing the old QTemporaryFile deletes its file, so this comes after the engine got the
    // new name. The member keeps the current file on disk.
    m_shaderFile = std::move(file);
}

// Clamps, scales and rounds: 0.256 becomes 26, and 1.7 is cut to 1 and becomes 100. The value is
// stored even without an engine, for attachEngine() to send later, so the answer is true either
// way.
bool OpenGLRenderer::applyColour(const char *property, double value)
{
    // The real value is -1..1; the engine takes -100..100.
    const QString name = QString::fromLatin1(property);
    m_colours.insert(name, qRound(qBound(-1.0, value, 1.0) * 100));
    if (MpvSession *session = engine())
        session->setProperty(name, m_colours.value(name));
    return true;
}

bool OpenGLRenderer::setBrightness(double value)
{
    return applyColour(EngineProperty::brightness.data(), value);
}

bool OpenGLRenderer::setContrast(double value)
{
    return applyColour(EngineProperty::contrast.data(), value);
}

bool OpenGLRenderer::setHue(double value)
{
    return applyColour(EngineProperty::hue.data(), value);
}

bool OpenGLRenderer::setSaturation(double value)
{
    return applyColour(EngineProperty::saturation.data(), value);
}

} // namespace VeVU
