/*
 * Finds the directory that held the player's data earlier and moves its settings file, play list
 * and history into the new one. run() decides whether anything is to be done, and move() handles
 * each file as copy, compare, then delete.
 */
#include "OldDataMigration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A file that cannot be opened counts as different, which makes move() keep the original. The
// sizes are compared first, so unequal files are not read into memory.
bool sameContent(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    return first.size() == second.size() && first.readAll() == second.readAll();
}

} // namespace

QString OldDataMigration::findOldDir()
{
    const QString besideExecutable =
        QCoreApplication::applicationDirPath() + QLatin1String("/data");
    if (QFileInfo(besideExecutable).isDir())
        return besideExecutable;
    const QString inHome = QDir::homePath() + QLatin1String("/.VeVU");
    if (QFileInfo(inHome).isDir())
        return inHome;
    return QString();
}

OldDataMigration::OldDataMigration(const QString &oldDir, const QString &newDir)
    : m_oldDir(oldDir), m_newDir(newDir)
{}

void OldDataMigration::run(const QString &oldIniName, const QString &newIniPath) const
{
    // An existing new INI file also stops the move of the play list and history, not just of the
    // settings.
    if (QFileInfo::exists(newIniPath))
        return;
    const QString oldIni = m_oldDir + QLatin1Char('/') + oldIniName;
    if (QFileInfo::exists(oldIni) && !move(oldIni, newIniPath))
        qWarning("error to move old config data");
    const QString oldPlayList = m_oldDir + QLatin1String("/playlist.qds");
    if (QFileInfo::exists(oldPlayList)
        && !move(oldPlayList, m_newDir + QLatin1String("/playlist.qds")))
        qWarning("error to move old playlist data");
    const QString oldHistory = m_oldDir + QLatin1String("/history.qds");
    if (QFileInfo::exists(oldHistory)
        && !move(oldHistory, m_newDir + QLatin1String("/history.qds")))
        qWarning("error to move old history data");
}

bool OldDataMigration::move(const QString &from, const QString &to) const
{
    // QFile::copy refuses to overwrite, so a file already at the destination is never touched.
    if (!QFile::copy(from, to))
        return false;
    if (!sameContent(from, to)) {
        // Without this, the bad copy would make QFile::copy refuse the next attempt.
        QFile::remove(to);
        return false;
    }
    return QFile::remove(from);
}
