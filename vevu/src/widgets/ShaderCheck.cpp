#include <VeVU/ShaderCheck.h>

#include <VeVU/VideoShader.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShader>
#include <QStringList>

namespace VeVU {
namespace {

// What the engine declares for a hook on the main picture, enough for the user's code to build.
const char kHookPrelude[] = "#version 130\n"
                            "uniform sampler2D HOOKED_raw;\n"
                            "uniform float HOOKED_mul;\n"
                            "in vec2 HOOKED_pos;\n"
                            "out vec4 vevu_out;\n"
                            "#define HOOKED_tex(pos) (HOOKED_mul * texture(HOOKED_raw, pos))\n";

QString standaloneSource(const VideoShader &shader)
{
    QStringList lines = shader.engineShader().split(QLatin1Char('\n'));
    // The engine's directives are comments to the compiler; the line numbers stay the same.
    return QString::fromLatin1(kHookPrelude) + lines.join(QLatin1Char('\n'))
           + QStringLiteral("\nvoid main() { vevu_out = hook(); }\n");
}

} // namespace

QString userShaderCompileError(const VideoShader &shader)
{
    QOpenGLContext context;
    if (!context.create())
        return QString();
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return QString();
    QOpenGLShader fragment(QOpenGLShader::Fragment);
    const bool compiled = fragment.compileSourceCode(standaloneSource(shader));
    const QString log = fragment.log().trimmed();
    context.doneCurrent();
    return compiled ? QString() : (log.isEmpty() ? QStringLiteral("compilation failed") : log);
}

} // namespace VeVU
