/*
 * Keeps the play history twice: as a list in memory that entries() returns, and as rows in an
 * SQLite table. reload() opens the database and then fills the list from it. The changing methods
 * update the list first, emit changed(), and write to the database last, so a database failure
 * gives a warning but does not undo the change in memory.
 */
#include "PlayHistory.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>

namespace {

// The process-wide default connection, without opening it.
QSqlDatabase database()
{
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

QString urlOf(const QVariant &entry)
{
    return entry.toMap().value(QStringLiteral("url")).toString();
}

} // namespace

PlayHistory::PlayHistory(QObject *parent) : QObject(parent) {}

void PlayHistory::reload(const QString &path)
{
    open(path);
    read();
}

QVariantList PlayHistory::entries() const
{
    return m_entries;
}

void PlayHistory::open(const QString &path)
{
    // Once the connection is open, a different path passed to reload() has no effect.
    if (database().isOpen())
        return;
    // A connection that failed to open earlier is reused rather than registered twice.
    QSqlDatabase db = QSqlDatabase::contains()
                          ? database()
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    if (!db.open()) {
        qWarning("error open db");
        return;
    }
    // The primary key allows one row per url. The column order matters too, because read() fetches
    // the values by position.
    QSqlQuery(db).exec(QStringLiteral("CREATE TABLE IF NOT EXISTS history (url TEXT primary key, "
                                      "start BIGINT, duration BIGINT)"));
}

void PlayHistory::read()
{
    // Cleared before the database is checked, so a failed read leaves an empty list and not the
    // old one. No changed() is emitted here.
    m_entries.clear();
    const QSqlDatabase db = database();
    QSqlQuery query(db);
    if (!db.isOpen() || !query.exec(QStringLiteral("SELECT * FROM history")))
        return;
    while (query.next()) {
        QVariantMap entry;
        entry[QStringLiteral("url")] = query.value(0).toString();
        entry[QStringLiteral("start")] = query.value(1).toLongLong();
        entry[QStringLiteral("duration")] = query.value(2).toLongLong();
        m_entries.append(entry);
    }
}

void PlayHistory::add(const QVariantMap &entry)
{
    m_entries.prepend(entry);
    Q_EMIT changed();
    const QSqlDatabase db = database();
    QSqlQuery query(db);
    const bool prepared =
        db.isOpen()
        && query.prepare(QStringLiteral(
            "INSERT INTO history (url, start, duration) VALUES (:url, :start, :duration)"));
    if (!prepared)
        qWarning("error prepare sql query");
    query.bindValue(QStringLiteral(":url"), entry.value(QStringLiteral("url")).toString());
    query.bindValue(QStringLiteral(":start"), entry.value(QStringLiteral("start")).toLongLong());
    query.bindValue(QStringLiteral(":duration"),
                    entry.value(QStringLiteral("duration")).toLongLong());
    if (!prepared || !query.exec())
        qWarning("failed to add history: %d", db.isOpen() ? 1 : 0);
}

void PlayHistory::remove(const QString &url)
{
    // The size tells whether anything matched. Without a match there is neither a signal nor a
    // DELETE.
    const int before = m_entries.size();
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&url](const QVariant &entry) { return urlOf(entry) == url; }),
                    m_entries.end());
    if (m_entries.size() == before)
        return;
    Q_EMIT changed();
    const QSqlDatabase db = database();
    QSqlQuery query(db);
    const bool prepared =
        db.isOpen() && query.prepare(QStringLiteral("DELETE FROM history WHERE url = :url"));
    query.bindValue(QStringLiteral(":url"), url);
    if (!prepared || !query.exec())
        qWarning("failed to remove history");
}

void PlayHistory::clear()
{
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    Q_EMIT changed();
    const QSqlDatabase db = database();
    // There is no WHERE clause, so rows added by other running players go as well.
    if (!db.isOpen() || !QSqlQuery(db).exec(QStringLiteral("DELETE FROM history")))
        qWarning("failed to clear history");
}
