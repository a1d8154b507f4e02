#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

// Makes a clip at `path` with the ffmpeg tool; `arguments` are the inputs and codec options
// (for generated pictures: "-f", "lavfi", "-i", "color=..."). The tool is slow on a loaded
// machine, hence the generous wait.
inline bool makeClip(const QStringList &arguments, const QString &path)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    process.start(ffmpeg, QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"),
                                      QStringLiteral("-loglevel"), QStringLiteral("error")}
                              + arguments + QStringList{path});
    return process.waitForFinished(120000) && process.exitCode() == 0;
}
