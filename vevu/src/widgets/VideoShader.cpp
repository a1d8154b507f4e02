/*
 * Builds the text of one engine hook pass around the user's GLSL. The user's header comes first,
 * then the sampling function, then a generated hook() that calls sample2d() and runs the
 * post-processing code on its result.
 */
#include <VeVU/VideoShader.h>

#include <QRegularExpression>

namespace VeVU {

VideoShader::VideoShader(QObject *parent) : QObject(parent) {}

VideoShader::~VideoShader() = default;

QString VideoShader::engineShader() const
{
    // The engine's shaders return the colour from a function; gl_FragColor in the user's code
    // becomes that colour's variable.
    static const QRegularExpression fragColor(QStringLiteral("\\bgl_FragColor\\b"));
    // Must stay the name that the generated hook() declares.
    const QString variable = QStringLiteral("vevu_color");
    QString sample = userSample();
    // Whitespace alone counts as no code; the fallback is a plain texture lookup, because hook()
    // calls sample2d() by name.
    if (sample.trimmed().isEmpty())
        sample = QStringLiteral("vec4 sample2d(sampler2D tex, vec2 pos, int p) {\n"
                                "    return texture(tex, pos);\n"
                                "}");
    return QStringLiteral("//!HOOK MAIN\n//!BIND HOOKED\n//!DESC user shader\n")
           + userShaderHeader().replace(fragColor, variable) + QLatin1Char('\n')
           + sample.replace(fragColor, variable)
           + QStringLiteral(
               "\nvec4 hook() {\n"
               "    vec4 vevu_color = HOOKED_mul * sample2d(HOOKED_raw, HOOKED_pos, 0);\n")
           + userPostProcess().replace(fragColor, variable)
           + QStringLiteral("\n    return vevu_color;\n}\n");
}

} // namespace VeVU
