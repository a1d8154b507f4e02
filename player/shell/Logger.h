#pragma once

#include <QString>
#include <QtGlobal>

// The process message handler: each record goes to the console with its level prefix and,
// prefixed the same way, to the log file. Records from different threads never interleave.
void Logger(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Opens `path` for writing (truncating it) as the log file and installs Logger. On failure
// logs a warning and leaves the current handler in place.
bool openLogFile(const QString &path);

// Restores the default handler and closes the log file, writing out what it buffered.
void closeLogFile();

// Where a relative log file name goes: the executable's directory when a file can be created
// there, else the application data directory. An absolute name is kept as it is.
QString chooseLogFilePath(const QString &name, const QString &executableDir,
                          const QString &dataDir);
