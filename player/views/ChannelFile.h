#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QIODevice;

// A named group of channels: (name, address) pairs in file order.
struct ChannelGroup {
    QString name;
    QList<QPair<QString, QString>> channels;
};

// The channel list file: UTF-8 text, one item per line. A line without "=" starts a group; a
// line with "=" is a channel, its name before the first "=" and its address after it. Empty
// lines and lines starting with "#" are skipped. Channels before the first group line belong to
// an unnamed group that always comes first.
class ChannelFile
{
public:
    // The file beside the executable when there is one, else the embedded default.
    static QString path();
    static QList<ChannelGroup> read(QIODevice &device);
};
