/*
 * Builds the socket path from a name and the runtime folder, refusing it at the first problem
 * found. The checks run from the name to the folder to the finished path, each only while no
 * earlier one has failed, so the caller gets one reason.
 */
#include "EngineIpcPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("EngineIpcPath", text);
}

QString runtimeFolderProblem(const QString &folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return tr("XDG_RUNTIME_DIR does not name a folder");
    struct stat info {
    };
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return tr("the runtime folder %1 does not exist").arg(folder);
    // Any permission bit for group or others refuses the folder: mode 0700 leaves 0 under the mask
    // 077, while 0750 leaves 050.
    if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return tr("the runtime folder %1 is not this user's alone").arg(folder);
    return QString();
}

QString nameProblem(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return tr("'%1' is not a plain file name").arg(name);
    return QString();
}

} // namespace

QString engineIpcPath(const QString &name, QString *problem)
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString why = nameProblem(name);
    if (why.isEmpty())
        why = runtimeFolderProblem(folder);
    const QString path = QDir::cleanPath(folder) + QLatin1Char('/') + name;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {
    };
    // Counted in encoded bytes, not characters; a length equal to the array is refused too,
    // leaving room for the terminating null.
    if (why.isEmpty() && encoded.size() >= int(sizeof(sockaddr_un::sun_path)))
        why = tr("the socket path %1 is too long").arg(path);
    // lstat does not follow links, so even a symbolic link to a socket is refused. A path that
    // does not exist yet passes.
    if (why.isEmpty() && ::lstat(encoded.constData(), &info) == 0 && !S_ISSOCK(info.st_mode))
        why = tr("%1 exists and is not a socket").arg(path);
    if (problem)
        *problem = why;
    return why.isEmpty() ? path : QString();
}
