#pragma once

#include <QString>

#include <functional>

class QSettings;

// Writes an INI file that `fill` sets the values of, atomically and checked: the settings class
// writes a scratch copy beside the file (keeping keys `fill` does not know), the copy is read
// back value by value, and only a complete copy replaces the file. The settings class alone
// renames a cut file into place when the disk fills up, and never says why a write failed.
bool writeSettingsAtomically(const QString &path, const std::function<void(QSettings &)> &fill,
                             QString *error = nullptr);
