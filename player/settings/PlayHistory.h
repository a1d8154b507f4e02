#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

// The play history: url, start position and duration of every file played, kept in an SQLite
// database on the process-wide default connection. Each running player adds and removes its own
// rows in the one database file, so a reload reads what every instance wrote.
class PlayHistory : public QObject
{
    Q_OBJECT
public:
    explicit PlayHistory(QObject *parent = nullptr);

    // Opens the database at `path` unless the connection is open already, then reads it.
    void reload(const QString &path);
    QVariantList entries() const;

    // The entry goes first in memory even when the database refuses it (a url it holds already).
    void add(const QVariantMap &entry);
    void remove(const QString &url);
    void clear();

Q_SIGNALS:
    // Emitted before the database is written, for every change of entries().
    void changed();

private:
    void open(const QString &path);
    void read();

    QVariantList m_entries;
};
