/*
 * Settles on one text naming an OpenGL flavour, then maps that text to a Qt application attribute.
 * The executable's name is tried first, then the option text, and the stored setting only if both
 * leave the text empty. An option text that matches no flavour therefore still keeps the stored
 * setting out, and no attribute is set.
 */
#include "OpenGLBackend.h"

#include "Config.h"

#include <QCoreApplication>

namespace {

QString executableBaseName(const QString &executablePath)
{
    // Both kinds of slash separate folders on every platform, so "C:\Apps\Player-SW.exe" gives
    // "player-sw".
    QString name = executablePath.toLower().replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start is part of the name, not the start of a suffix.
    return dot > 0 ? name.left(dot) : name;
}

// Markers count only after the program's own name, never at its start.
int markerPosition(const QString &baseName, const char *marker)
{
    return baseName.indexOf(QLatin1String(marker), 1);
}

QString backendFromStore()
{
    switch (Config::storedOpenGLType()) {
    case Config::Software:
        return QStringLiteral("software");
    case Config::OpenGLES:
        return QStringLiteral("es");
    case Config::Desktop:
        return QStringLiteral("desktop");
    case Config::Auto:
        break;
    }
    // Auto ends here: the empty text matches no branch of applyOpenGLBackend(), which leaves the
    // choice to Qt.
    return QString();
}

} // namespace

QString openGLBackendName(const QString &optionText, const QString &executablePath)
{
    const QString baseName = executableBaseName(executablePath);
    if (markerPosition(baseName, "-desktop") > 0)
        return QStringLiteral("desktop");
    for (const char *marker : {"-es", "-angle"}) {
        const int at = markerPosition(baseName, marker);
        // The rest of the name goes out without its dash: "player-es2" gives "es2", which
        // applyOpenGLBackend() accepts by its "es" prefix.
        if (at > 0)
            return baseName.mid(at + 1);
    }
    if (markerPosition(baseName, "-sw") > 0 || markerPosition(baseName, "-software") > 0)
        return QStringLiteral("software");
    return optionText.toLower();
}

void set_opengl_backend(const QString &optionText, const QString &executablePath)
{
    QString backend = openGLBackendName(optionText, executablePath);
    if (backend.isEmpty())
        backend = backendFromStore();
    applyOpenGLBackend(backend);
}

void applyOpenGLBackend(const QString &backend)
{
    if (backend == QLatin1String("angle") || backend == QLatin1String("opengles")
        || backend.startsWith(QLatin1String("es")))
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
    else if (backend == QLatin1String("desktop"))
        QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    else if (backend == QLatin1String("software"))
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
}
