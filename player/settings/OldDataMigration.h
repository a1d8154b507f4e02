#pragma once

#include <QString>

// Moves the settings file and the two play lists that earlier versions kept in another directory
// into the application data directory. A file leaves its old place only once its copy is verified,
// so a failed move never loses data.
class OldDataMigration
{
public:
    // The executable's "data" directory, else ~/.VeVU; empty when neither exists.
    static QString findOldDir();

    OldDataMigration(const QString &oldDir, const QString &newDir);

    // Does nothing when newIniPath already exists.
    void run(const QString &oldIniName, const QString &newIniPath) const;

private:
    bool move(const QString &from, const QString &to) const;

    QString m_oldDir;
    QString m_newDir;
};
