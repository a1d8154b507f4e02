#pragma once

#include "PlayListItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One list file on disk (the play list or the history): what reading it found, and whether
// another program wrote it since.
class PlayListFile
{
public:
    // Identifies one version of the file: a save replaces the file (a new inode), so any write
    // by another instance changes it.
    struct Stamp {
        bool exists = false;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Stamp &other) const;
        bool operator!=(const Stamp &other) const { return !(*this == other); }
    };

    explicit PlayListFile(const QString &path = QString());

    QString path() const { return m_path; }
    static Stamp stampOf(const QString &path);

    // Reads the whole file. A damaged file gives its intact records; its bytes are kept for
    // keepDamaged().
    bool read();
    QList<PlayListItem> items() const { return m_items; }
    PlayListItem::ListReport report() const { return m_report; }
    Stamp stamp() const { return m_stamp; }
    bool isDamaged() const { return m_report.damaged() && m_stamp.exists; }
    qint64 size() const { return m_stamp.size; }
    // "kept 12 of 30 records, dropped 700 bytes from byte 812" for the log.
    QString damageText() const;
    // Keeps the damaged bytes beside the list under the first free name of "<list>.bad",
    // "<list>.bad.1", ...; returns that name, or an empty string (with `error`) on failure.
    QString keepDamaged(QString *error) const;

    // Writes the list atomically; returns the stamp of the new file, or a stamp that does not
    // exist (with `error`) on failure.
    static Stamp write(const QString &path, const QList<PlayListItem> &items, QString *error);

private:
    QString m_path;
    QList<PlayListItem> m_items;
    PlayListItem::ListReport m_report;
    Stamp m_stamp;
    QByteArray m_damagedBytes;
};
