#pragma once

#include <QByteArray>
#include <QString>

// Writes `data` to `path` through a temporary file in the same folder that is renamed over the
// old file only once every byte is on disk: a kill, a crash or a full disk leaves either the old
// file or the new one, never a cut one. On failure `error` (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);
