/*
 * Translates between renderer names and ids through one table, so a new row is at once found by
 * the lookup and listed among the option names. The name taken from an executable is not checked
 * against the table and keeps its case; the lookup ignores case and settles what an unknown one
 * means.
 */
#include "RendererNames.h"

#include <VeVU/VideoRenderer.h>

namespace {

struct RendererName {
    const char *name;
    VeVU::VideoRendererId id;
};

const RendererName rendererNames[] = {
    {"opengl", VeVU::VideoRendererId_OpenGLWidget},
    {"gl", VeVU::VideoRendererId_GLWidget2},
    {"d2d", VeVU::VideoRendererId_Direct2D},
    {"gdi", VeVU::VideoRendererId_GDI},
    {"xv", VeVU::VideoRendererId_XV},
    {"x11", VeVU::VideoRendererId_X11},
    {"qt", VeVU::VideoRendererId_Widget},
};

} // namespace

VeVU::VideoRendererId rendererId_from_opt_name(const QString &name)
{
    const QString lowered = name.toLower();
    for (const RendererName &entry : rendererNames) {
        if (lowered == QLatin1String(entry.name))
            return entry.id;
    }
    // An empty name ends here too, with the same id as "gl".
    return VeVU::VideoRendererId_GLWidget2;
}

QStringList rendererOptionNames()
{
    QStringList names;
    for (const RendererName &entry : rendererNames)
        names.append(QLatin1String(entry.name));
    return names;
}

QString rendererNameFromExecutable(const QString &executablePath)
{
    // Only the file name counts: a dash in a folder name ("build-2/player") names no renderer.
    const QString name = executablePath.mid(executablePath.lastIndexOf(QLatin1Char('/')) + 1);
    const int dash = name.lastIndexOf(QLatin1Char('-'));
    // A dash at the very start does not introduce a suffix.
    if (dash <= 0)
        return QString();
    const int dot = name.indexOf(QLatin1Char('.'));
    const int end = dot > dash ? dot : name.size();
    // In "player-qt.exe" the dash is at 6 and the dot at 9, which leaves the 2 characters "qt".
    return name.mid(dash + 1, end - dash - 1);
}
