/*
 * Condenses the parsed options into a plain plan, from which the window's position and frame are
 * then computed without the options. Whether an option was given is recorded apart from its value
 * where the difference matters, since a coordinate of 0 is a valid request. File names enter the
 * plan as typed; making them absolute is a separate step.
 */
#include "StartupPlan.h"

#include "RendererNames.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

QString chosenRendererName(const QOptions &options, const QString &executablePath)
{
    // A renderer given as an option wins over the executable's name, which in turn wins over the
    // option's default. Reading the value alone could not tell a given name from the default.
    if (!options.option(QStringLiteral("vo")).isSet()) {
        const QString fromExecutable = rendererNameFromExecutable(executablePath);
        if (!fromExecutable.isEmpty())
            return fromExecutable;
    }
    return options.value(QStringLiteral("vo")).toString();
}

QStringList filesToPlay(const QOptions &options)
{
    QStringList files;
    const QString named = options.value(QStringLiteral("file")).toString();
    if (!named.isEmpty())
        files.append(named);
    return files + options.positionalArguments();
}

} // namespace

StartupPlan StartupPlan::fromOptions(const QOptions &options, const QStringList &arguments)
{
    StartupPlan plan;
    // value(0) gives an empty path for an empty list, where at(0) would be out of range.
    plan.rendererName = chosenRendererName(options, arguments.value(0));
    plan.size = QSize(options.value(QStringLiteral("width")).toInt(),
                      options.value(QStringLiteral("height")).toInt());
    plan.hasX = options.option(QStringLiteral("x")).isSet();
    plan.hasY = options.option(QStringLiteral("y")).isSet();
    plan.requestedPosition = QPoint(options.value(QStringLiteral("x")).toInt(),
                                    options.value(QStringLiteral("y")).toInt());
    plan.fullScreen = options.value(QStringLiteral("fullscreen")).toBool();
    // Kept apart from the list, which is also empty when the option's text holds no names.
    plan.hasAudioBackends = options.option(QStringLiteral("ao")).isSet();
    if (plan.hasAudioBackends)
        plan.audioBackends = splitAudioBackends(options.value(QStringLiteral("ao")).toString());
    if (options.option(QStringLiteral("vd")).isSet())
        plan.decoderNames = options.value(QStringLiteral("vd"))
                                .toString()
                                .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    plan.files = filesToPlay(options);
    return plan;
}

QPoint StartupPlan::position(const QPoint &current) const
{
    return QPoint(hasX ? requestedPosition.x() : current.x(),
                  hasY ? requestedPosition.y() : current.y());
}

QRect StartupPlan::placement(const QPoint &current, const QRect &screen,
                             const QMargins &frameMargins) const
{
    const QRect usable = screen.marginsRemoved(frameMargins);
    // With a 1920x1080 screen and margins of 4 left, right and below and 30 above, contents of
    // 4000x3000 shrink to 1912x1046, and the frame fills the screen exactly. A size of 0x0, as
    // when none was given, becomes 1x1.
    const QSize contents = size.boundedTo(usable.size()).expandedTo(QSize(1, 1));
    QRect frame(position(current), contents.grownBy(frameMargins));
    // Keep the whole frame on the screen: the far edges first, then the near ones win.
    if (frame.right() > screen.right())
        frame.moveRight(screen.right());
    if (frame.bottom() > screen.bottom())
        frame.moveBottom(screen.bottom());
    // Checked after the right edge so that a frame wider than the screen keeps its left side
    // visible.
    if (frame.left() < screen.left())
        frame.moveLeft(screen.left());
    if (frame.top() < screen.top())
        frame.moveTop(screen.top());
    return frame;
}

QString absoluteMediaPath(const QString &file, const QString &workingDir)
{
    // A scheme of one letter is a Windows drive, not a URL.
    if (file.isEmpty() || QUrl(file).scheme().size() > 1 || !QFileInfo(file).isRelative())
        return file;
    // Uses the directory handed in, not the current one: "clip.mkv" with "/media" gives
    // "/media/clip.mkv", whether or not the file exists.
    return QDir(workingDir).absoluteFilePath(file);
}

QStringList splitAudioBackends(const QString &text)
{
    // One separator serves the whole text, so "a,b;" gives the single entry "a,b".
    const QChar separator = text.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
    return text.split(separator, Qt::SkipEmptyParts);
}
