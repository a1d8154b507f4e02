#pragma once

#include <QString>
#include <QtGlobal>

// The process message handler: each record goes to the console with its level prefix and,
// behind a time stamp and the process id, prefixed the same way, to the log file. Each record
// is written at once; records from different threads or processes never interleave.
void Logger(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Opens `path` for appending as the log file, starts it with a record of the time, the
// application's name, version and command line, and installs Logger. A file grown too large is
// set aside first (as `path`.old). On failure logs a warning and leaves the handler in place.
bool openLogFile(const QString &path);

// Restores the default handler and closes the log file, writing out what it buffered.
void closeLogFile();

// Where a relative log file name goes: the per-user application data directory. An absolute
// name is kept as it is.
QString chooseLogFilePath(const QString &name, const QString &dataDir);
