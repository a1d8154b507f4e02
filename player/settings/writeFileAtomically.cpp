#include "writeFileAtomically.h"

#include <QSaveFile>

namespace {

// Qt's file engine reports a short write (the disk filled up halfway) as a success, and
// QSaveFile then commits the cut file. Unbuffered, every write is seen here: after a short one
// the next write of the rest fails and carries the system's reason.
bool writeAll(QSaveFile &file, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 written = file.write(data.constData() + done, data.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    // Writing in place as a fallback would bring back the cut files this is here to prevent.
    file.setDirectWriteFallback(false);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                         && writeAll(file, data) && file.commit();
    if (!written && error)
        *error = file.errorString();
    // Without a commit the temporary file goes with `file`.
    return written;
}
