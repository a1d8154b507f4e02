#include "writeSettingsAtomically.h"

#include "writeFileAtomically.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

namespace {

bool sameValue(const QVariant &written, const QVariant &read)
{
    if (written.userType() == read.userType())
        return written == read;
    return written.toString() == read.toString();
}

// Every value as it was meant to be written; read before the sync, which reloads the file.
QVariantMap valuesOf(const QSettings &settings)
{
    QVariantMap values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

bool readsBackWhole(const QVariantMap &meant, const QString &scratch)
{
    // Settings objects of one process share what they know of a file by its name: a second
    // name for the scratch copy makes this one read the disk.
    const QString otherName = scratch + QLatin1String(".check");
    if (!QFile::link(QFileInfo(scratch).fileName(), otherName))
        return false;
    bool whole = false;
    {
        const QSettings read(otherName, QSettings::IniFormat);
        whole = read.status() == QSettings::NoError && read.allKeys().size() == meant.size();
        for (auto it = meant.cbegin(); whole && it != meant.cend(); ++it)
            whole = sameValue(it.value(), read.value(it.key()));
    }
    QFile::remove(otherName);
    return whole;
}

// The settings class keeps the system's reason to itself: a write of the same size as the
// one that failed, never committed, finds it.
QString reasonForFailedWrite(const QString &path, qint64 size)
{
    QSaveFile probe(path);
    probe.setDirectWriteFallback(false);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return probe.errorString();
    const QByteArray filler(int(qBound<qint64>(4096, size * 2, 1 << 20)), '\n');
    for (qint64 done = 0; done < filler.size();) {
        const qint64 written = probe.write(filler.constData() + done, filler.size() - done);
        if (written <= 0)
            return probe.errorString();
        done += written;
    }
    probe.cancelWriting();
    return QStringLiteral("the settings file came out incomplete");
}

} // namespace

bool writeSettingsAtomically(const QString &path, const std::function<void(QSettings &)> &fill,
                             QString *error)
{
    QTemporaryFile scratch(path + QLatin1String(".XXXXXX"));
    QFile current(path);
    const QByteArray before = current.open(QIODevice::ReadOnly) ? current.readAll() : QByteArray();
    if (!scratch.open() || scratch.write(before) != before.size() || !scratch.flush()) {
        if (error)
            *error = scratch.errorString();
        return false;
    }
    scratch.close();
    {
        QSettings settings(scratch.fileName(), QSettings::IniFormat);
        fill(settings);
        const QVariantMap meant = valuesOf(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError || !readsBackWhole(meant, scratch.fileName())) {
            if (error)
                *error = reasonForFailedWrite(path, before.size());
            return false;
        }
    }
    QFile complete(scratch.fileName());
    if (!complete.open(QIODevice::ReadOnly)) {
        if (error)
            *error = complete.errorString();
        return false;
    }
    return writeFileAtomically(path, complete.readAll(), error);
}
