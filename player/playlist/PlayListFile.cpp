/*
 * Loads a stored list together with a stamp of the file's state, and writes lists back by atomic
 * replacement. read() fills the items, the report, the stamp and, for a damaged file, the raw
 * bytes; damageText() and keepDamaged() work from those results and so belong after it. Comparing
 * a kept stamp with a fresh stampOf() shows a write in between.
 */
#include "PlayListFile.h"

#include "writeFileAtomically.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>

#include <sys/stat.h>

bool PlayListFile::Stamp::operator==(const Stamp &other) const
{
    return exists == other.exists && inode == other.inode && size == other.size
           && modifiedNs == other.modifiedNs;
}

PlayListFile::PlayListFile(const QString &path) : m_path(path) {}

namespace {

PlayListFile::Stamp stampFrom(const struct stat &info)
{
    PlayListFile::Stamp stamp;
    stamp.exists = true;
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    // Widened before multiplying, so the product is 64 bits wide: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

PlayListFile::Stamp PlayListFile::stampOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return Stamp();
    return stampFrom(info);
}

bool PlayListFile::read()
{
    // Results of an earlier read are dropped first, so a failed open leaves no old items or damage
    // behind.
    m_items.clear();
    m_report = PlayListItem::ListReport();
    m_damagedBytes.clear();
    QFile file(m_path);
    m_stamp = stampOf(m_path);
    if (!m_stamp.exists || !file.open(QIODevice::ReadOnly))
        return false;
    // The stamp of what is read, not of a file that replaced it in between.
    struct stat info;
    if (::fstat(file.handle(), &info) == 0)
        m_stamp = stampFrom(info);
    QByteArray data = file.readAll();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    m_items = PlayListItem::readList(stream, &m_report);
    if (m_report.damaged())
        m_damagedBytes = data;
    return true;
}

QString PlayListFile::damageText() const
{
    // With 1512 bytes and damage at byte 812 this reports 1512 - 812 = 700 dropped bytes.
    return QStringLiteral("kept %1 of %2 records, dropped %3 bytes from byte %4")
        .arg(m_report.intact)
        .arg(m_report.announced)
        .arg(size() - m_report.damageAt)
        .arg(m_report.damageAt);
}

QString PlayListFile::keepDamaged(QString *error) const
{
    QString name = m_path + QLatin1String(".bad");
    // Names already taken are skipped, which keeps the copies of earlier damage.
    for (int i = 1; QFile::exists(name); ++i)
        name = m_path + QLatin1String(".bad.") + QString::number(i);
    if (!writeFileAtomically(name, m_damagedBytes, error))
        return QString();
    return name;
}

PlayListFile::Stamp PlayListFile::write(const QString &path, const QList<PlayListItem> &items,
                                        QString *error)
{
    QByteArray data;
    {
        QDataStream stream(&data, QIODevice::WriteOnly);
        stream << items;
    }
    if (!writeFileAtomically(path, data, error))
        return Stamp();
    return stampOf(path);
}
