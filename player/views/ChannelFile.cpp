/*
 * Finds the channel list and parses it line by line into groups, each channel joining the group
 * opened last.
 */
#include "ChannelFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

QString ChannelFile::path()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/tv.ini");
    return QFile::exists(beside) ? beside : QStringLiteral(":/tv.ini");
}

QList<ChannelGroup> ChannelFile::read(QIODevice &device)
{
    // Starting with the unnamed group keeps groups.last() valid for channels that precede any
    // group line.
    QList<ChannelGroup> groups{ChannelGroup()};
    QTextStream stream(&device);
    stream.setCodec("UTF-8");
    QString line;
    while (stream.readLineInto(&line)) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int separator = line.indexOf(QLatin1Char('='));
        if (separator < 0)
            groups.append(ChannelGroup{line, {}});
        else
            groups.last().channels.append(qMakePair(line.left(separator), line.mid(separator + 1)));
    }
    return groups;
}
