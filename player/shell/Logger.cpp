#include "Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <cstdlib>

namespace {

QMutex logMutex;
// Set once the log file object has been destroyed at exit; later records go to the console.
bool logFileGone = false;

struct LogFile {
    QFile file;
    ~LogFile() { logFileGone = true; }
};

QFile *logFile()
{
    if (logFileGone)
        return nullptr;
    static LogFile log;
    return &log.file;
}

void writeToFile(QFile *file, const char *text)
{
    if (file && file->isOpen())
        file->write(text);
}

} // namespace

void Logger(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&logMutex);
    const QByteArray text = message.toUtf8();
    QFile *file = logFile();
    switch (type) {
    case QtDebugMsg:
        fprintf(stdout, "Debug: %s\n", text.constData());
        writeToFile(file, "Debug: ");
        break;
    case QtWarningMsg:
        fprintf(stdout, "Warning: %s\n", text.constData());
        writeToFile(file, "Warning: ");
        break;
    case QtCriticalMsg:
        fprintf(stderr, "Critical: %s\n", text.constData());
        writeToFile(file, "Critical: ");
        break;
    case QtFatalMsg:
        fprintf(stderr, "Fatal: %s\n", text.constData());
        writeToFile(file, "Fatal: ");
        break;
    case QtInfoMsg:
        break;
    }
    fflush(nullptr);
    writeToFile(file, text.constData());
    writeToFile(file, "\n");
    if (type == QtFatalMsg) {
        // The record must survive the abort.
        if (file)
            file->flush();
        abort();
    }
}

bool openLogFile(const QString &path)
{
    QFile *file = logFile();
    if (!file)
        return false;
    {
        QMutexLocker lock(&logMutex);
        file->close();
        file->setFileName(path);
        // The application data directory does not exist before the first run.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qInstallMessageHandler(Logger);
            return true;
        }
    }
    qWarning(
        "%s",
        qPrintable(
            QStringLiteral("Failed to open log file '%1': %2").arg(path, file->errorString())));
    return false;
}

void closeLogFile()
{
    qInstallMessageHandler(nullptr);
    QMutexLocker lock(&logMutex);
    if (QFile *file = logFile())
        file->close();
}

QString chooseLogFilePath(const QString &name, const QString &executableDir, const QString &dataDir)
{
    if (!QFileInfo(name).isRelative())
        return name;
    const QString besideExecutable = executableDir + QLatin1Char('/') + name;
    QFile probe(besideExecutable);
    if (probe.open(QIODevice::WriteOnly))
        return besideExecutable;
    const QString inDataDir = dataDir + QLatin1Char('/') + name;
    qDebug("executable dir is not writable. log to %s", qPrintable(inDataDir));
    return inDataDir;
}
