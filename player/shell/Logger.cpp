#include "Logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <cstdlib>

namespace {

// A log that grew past this is set aside at the next start (one older copy is kept).
constexpr qint64 kLogSizeLimit = 4 * 1024 * 1024;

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

QByteArray timeStamp()
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
}

// Several players may log into one file: every record names its process and reaches the file
// in one write, so records neither interleave nor wait in a buffer when the process dies.
void writeRecord(QFile *file, const char *prefix, const QByteArray &text)
{
    if (!file || !file->isOpen())
        return;
    const QByteArray record = timeStamp() + " ["
                              + QByteArray::number(QCoreApplication::applicationPid()) + "] "
                              + prefix + text + '\n';
    file->write(record);
    file->flush();
}

const char *consolePrefix(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "Debug: ";
    case QtWarningMsg:
        return "Warning: ";
    case QtCriticalMsg:
        return "Critical: ";
    case QtFatalMsg:
        return "Fatal: ";
    case QtInfoMsg:
        break;
    }
    return "";
}

void setAsideLargeLog(const QString &path)
{
    if (QFileInfo(path).size() <= kLogSizeLimit)
        return;
    const QString older = path + QLatin1String(".old");
    QFile::remove(older);
    QFile::rename(path, older);
}

QByteArray startRecord()
{
    QStringList arguments;
    if (QCoreApplication::instance())
        arguments = QCoreApplication::arguments();
    QString who = QCoreApplication::applicationName();
    if (!QCoreApplication::applicationVersion().isEmpty())
        who += QLatin1Char(' ') + QCoreApplication::applicationVersion();
    return QStringLiteral("start of %1: %2").arg(who, arguments.join(QLatin1Char(' '))).toUtf8();
}

} // namespace

void Logger(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&logMutex);
    const QByteArray text = message.toUtf8();
    const char *prefix = consolePrefix(type);
    if (type == QtDebugMsg || type == QtWarningMsg)
        fprintf(stdout, "%s%s\n", prefix, text.constData());
    else if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "%s%s\n", prefix, text.constData());
    fflush(nullptr);
    writeRecord(logFile(), prefix, text);
    if (type == QtFatalMsg)
        abort();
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
        setAsideLargeLog(path);
        // Appending keeps what other instances wrote; the records do not buffer.
        if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            writeRecord(file, "", startRecord());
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

QString chooseLogFilePath(const QString &name, const QString &dataDir)
{
    // Never beside the executable: an installed player run as root would write into bin/.
    if (!QFileInfo(name).isRelative())
        return name;
    return dataDir + QLatin1Char('/') + name;
}
