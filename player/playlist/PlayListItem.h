#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

class QDataStream;

// One entry of a play list or of the history. Its url is its identity: two items are equal when
// their urls are, whatever their titles, times and ratings.
class PlayListItem
{
public:
    void setTitle(const QString &title);
    QString title() const;
    void setUrl(const QString &url);
    QString url() const;
    void setStars(int stars);
    int stars() const;
    // Milliseconds; the matching time string is rebuilt at once.
    void setDuration(qint64 ms);
    qint64 duration() const;
    QString durationString() const;
    void setLastTime(qint64 ms);
    qint64 lastTime() const;
    QString lastTimeString() const;

    bool operator==(const PlayListItem &other) const;
    bool operator!=(const PlayListItem &other) const { return !(*this == other); }

    // What reading a stored list found: the records its count announced, the ones read intact,
    // and where the damage starts (-1 for an intact list).
    struct ListReport {
        quint32 announced = 0;
        int intact = 0;
        qint64 damageAt = -1;
        bool damaged() const { return damageAt >= 0; }
    };
    // Reads a stored list (count, then records). A damaged list (cut, garbage, a count larger
    // than the records present) gives the intact records before the damage; the count is never
    // trusted for an allocation.
    static QList<PlayListItem> readList(QDataStream &stream, ListReport *report = nullptr);

private:
    QString m_title;
    QString m_url;
    int m_stars = 0;
    qint64 m_lastTime = 0;
    qint64 m_duration = 0;
    QString m_lastTimeString;
    QString m_durationString;
};

Q_DECLARE_METATYPE(PlayListItem)

// One stored record: url, title, duration, last time, stars.
QDataStream &operator<<(QDataStream &stream, const PlayListItem &item);
QDataStream &operator>>(QDataStream &stream, PlayListItem &item);
