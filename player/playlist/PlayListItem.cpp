#include "PlayListItem.h"

#include <QDataStream>
#include <QTime>

namespace {

// Lets items travel in a QVariant under their own name.
const int playListItemTypeId = qRegisterMetaType<PlayListItem>("PlayListItem");

// A time of day, not a duration: the low 32 bits wrap at midnight in both directions.
QString timeString(qint64 ms)
{
    return QTime(0, 0).addMSecs(static_cast<qint32>(ms)).toString(QStringLiteral("HH:mm:ss"));
}

// No player writes negative times or ratings beyond five stars: such a record is damage that
// happened to have the right length (garbage over fixed-size fields).
bool isPlausible(const PlayListItem &item)
{
    return item.duration() >= 0 && item.lastTime() >= 0 && item.stars() >= 0 && item.stars() <= 5;
}

} // namespace

void PlayListItem::setTitle(const QString &title)
{
    m_title = title;
}

QString PlayListItem::title() const
{
    return m_title;
}

void PlayListItem::setUrl(const QString &url)
{
    m_url = url;
}

QString PlayListItem::url() const
{
    return m_url;
}

void PlayListItem::setStars(int stars)
{
    m_stars = stars;
}

int PlayListItem::stars() const
{
    return m_stars;
}

void PlayListItem::setDuration(qint64 ms)
{
    m_duration = ms;
    m_durationString = timeString(ms);
}

qint64 PlayListItem::duration() const
{
    return m_duration;
}

QString PlayListItem::durationString() const
{
    return m_durationString;
}

void PlayListItem::setLastTime(qint64 ms)
{
    m_lastTime = ms;
    m_lastTimeString = timeString(ms);
}

qint64 PlayListItem::lastTime() const
{
    return m_lastTime;
}

QString PlayListItem::lastTimeString() const
{
    return m_lastTimeString;
}

bool PlayListItem::operator==(const PlayListItem &other) const
{
    return m_url == other.m_url;
}

QList<PlayListItem> PlayListItem::readList(QDataStream &stream, ListReport *report)
{
    ListReport found;
    QList<PlayListItem> items;
    const QIODevice *device = stream.device();
    auto position = [device] { return device ? device->pos() : qint64(0); };
    qint64 recordStart = position();
    stream >> found.announced;
    // Grows one complete record at a time, so a count the data cannot back costs nothing.
    for (quint32 i = 0; stream.status() == QDataStream::Ok && i < found.announced; ++i) {
        recordStart = position();
        PlayListItem item;
        stream >> item;
        if (stream.status() == QDataStream::Ok && !isPlausible(item))
            stream.setStatus(QDataStream::ReadCorruptData);
        if (stream.status() == QDataStream::Ok)
            items.append(item);
    }
    if (stream.status() != QDataStream::Ok)
        found.damageAt = recordStart;
    found.intact = items.size();
    if (report)
        *report = found;
    return items;
}

QDataStream &operator<<(QDataStream &stream, const PlayListItem &item)
{
    return stream << item.url() << item.title() << item.duration() << item.lastTime()
                  << qint32(item.stars());
}

QDataStream &operator>>(QDataStream &stream, PlayListItem &item)
{
    QString url;
    QString title;
    qint64 duration = 0;
    qint64 lastTime = 0;
    qint32 stars = 0;
    stream >> url >> title >> duration >> lastTime >> stars;
    item.setTitle(title);
    item.setUrl(url);
    item.setDuration(duration);
    item.setLastTime(lastTime);
    item.setStars(stars);
    return stream;
}
