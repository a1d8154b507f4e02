// Logs one record and then a fatal message into the log file named by the first argument.
#include "Logger.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || !openLogFile(QString::fromLocal8Bit(argv[1])))
        return 2;
    qDebug("before");
    qFatal("gone: %d", 42);
    return 0;
}
