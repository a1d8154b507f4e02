/*
 * Checks a play list entry as a value and as bytes: its time strings, its equality, its passage
 * through QVariant, and the stream format of single records and whole lists. Expected bytes are
 * spelled out in hex, so a change of format shows up even when writer and reader change together.
 * Two fixed records serve both the format tests and the damage tests, whose expected offsets
 * follow from the record sizes. The tests share no mutable state, so they do not depend on their
 * order.
 */
#include "PlayListItem.h"

#include <QDataStream>
#include <QtTest>

namespace {

// Hex digits with spaces between fields for readability.
QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Fills the entry through its setters, which also build the time strings. A time of 0 set here
// therefore gives "00:00:00", while an untouched PlayListItem has null strings.
PlayListItem item(const QString &url, const QString &title, qint64 duration, qint64 lastTime,
                  int stars)
{
    PlayListItem result;
    result.setUrl(url);
    result.setTitle(title);
    result.setDuration(duration);
    result.setLastTime(lastTime);
    result.setStars(stars);
    return result;
}

// Relies on QDataStream's default big-endian order, which the expected hex assumes.
QByteArray written(const PlayListItem &value)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << value;
    return data;
}

QList<PlayListItem> readList(const QByteArray &data, QDataStream::Status *status = nullptr)
{
    QDataStream stream(data);
    const QList<PlayListItem> items = PlayListItem::readList(stream);
    if (status)
        *status = stream.status();
    return items;
}

// A string length of ffffffff marks a null string with no characters after it; an empty string has
// length 00000000. The record takes 4 + 4 + 8 + 8 + 4 = 28 bytes, and offsets in damagedLists_data
// depend on that.
const char defaultRecord[] = "ffffffff ffffffff 0000000000000000 0000000000000000 00000000";
// url "/m/a", title "A", duration 01:02:03, last time 1 s, 3 stars.
const char normalRecord[] = "00000008 002f006d002f0061 00000002 0041 000000000038cef8 "
                            "00000000000003e8 00000003";

} // namespace

// QtTest pairs slots by name: a slot ending in _data fills the table, then its partner runs once
// per row.
class TestPlayListItem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void timeStrings_data();
    void timeStrings();
    void defaultItemHasNullTimeStrings();
    void equalityRestsOnUrlOnly();
    void travelsInVariant();
    void recordBytes_data();
    void recordBytes();
    void recordRoundTrip_data();
    void recordRoundTrip();
    void listBytes();
    void damagedLists_data();
    void damagedLists();
    void bytesAfterLastRecordAreIgnored();
};

void TestPlayListItem::timeStrings_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("milliseconds dropped") << qint64(3723999) << "01:02:03";
    QTest::newRow("24 hours wrap") << qint64(86400000) << "00:00:00";
    // The text is a time of day, so whole days vanish: 90000000 ms is 25 hours and shows as
    // 01:00:00.
    QTest::newRow("25 hours") << qint64(90000000) << "01:00:00";
    QTest::newRow("negative wraps back") << qint64(-1000) << "23:59:59";
    // The text uses the value cut to 32 bits, leaving 5000 ms. The full value taken modulo a day
    // would show 17:02:52 instead.
    QTest::newRow("low 32 bits only") << (qint64(1) << 32) + 5000 << "00:00:05";
}

void TestPlayListItem::timeStrings()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    PlayListItem value;
    value.setDuration(ms);
    value.setLastTime(ms);
    // The number itself comes back uncut, even where its text wraps or loses milliseconds.
    QCOMPARE(value.duration(), ms);
    QCOMPARE(value.durationString(), text);
    QCOMPARE(value.lastTime(), ms);
    QCOMPARE(value.lastTimeString(), text);
}

void TestPlayListItem::defaultItemHasNullTimeStrings()
{
    const PlayListItem value;
    QVERIFY(value.title().isNull());
    QVERIFY(value.url().isNull());
    QVERIFY(value.durationString().isNull());
    QVERIFY(value.lastTimeString().isNull());
    QCOMPARE(value.stars(), 0);
}

// Since == ignores title, times and stars, comparing whole entries proves little; other tests
// compare field by field.
void TestPlayListItem::equalityRestsOnUrlOnly()
{
    QVERIFY(item("/m/a", "one", 1, 2, 3) == item("/m/a", "two", 4, 5, 6));
    QVERIFY(item("/m/a", "same", 0, 0, 0) != item("/m/A", "same", 0, 0, 0));
    QVERIFY(PlayListItem() == item(QString(), "x", 1, 1, 1));
}

void TestPlayListItem::travelsInVariant()
{
    QCOMPARE(QMetaType::type("PlayListItem"), qMetaTypeId<PlayListItem>());
    const QVariant value = QVariant::fromValue(item("/m/a", "A", 10, 20, 1));
    QVERIFY(value.canConvert<PlayListItem>());
    QCOMPARE(value.value<PlayListItem>().title(), QStringLiteral("A"));
    QCOMPARE(value.value<PlayListItem>().lastTime(), qint64(20));

    const QVariant text(QStringLiteral("/m/a"));
    // A plain string must not turn into an entry, so value() falls back to a default-constructed
    // one with a null url.
    QVERIFY(!text.canConvert<PlayListItem>());
    QVERIFY(text.value<PlayListItem>().url().isNull());
}

void TestPlayListItem::recordBytes_data()
{
    QTest::addColumn<PlayListItem>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("default") << PlayListItem() << bytes(defaultRecord);
    QTest::newRow("empty title")
        << item("/m/a", "", 0, 0, 0)
        << bytes("00000008 002f006d002f0061 00000000 0000000000000000 0000000000000000 00000000");
    QTest::newRow("normal") << item("/m/a", "A", 3723000, 1000, 3) << bytes(normalRecord);
    // The >> operator accepts these values with status Ok in recordRoundTrip. The range check
    // shows up in readList, which refuses negative times.
    QTest::newRow("negative values")
        << item("", QString(), -1, -2, -3)
        << bytes("00000000 ffffffff ffffffffffffffff fffffffffffffffe fffffffd");
}

void TestPlayListItem::recordBytes()
{
    QFETCH(PlayListItem, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(written(value).toHex(' '), expected.toHex(' '));
}

void TestPlayListItem::recordRoundTrip_data()
{
    // The same rows serve both directions, so a row added there must also survive being read back.
    recordBytes_data();
}

void TestPlayListItem::recordRoundTrip()
{
    QFETCH(PlayListItem, value);
    QFETCH(QByteArray, expected);
    // Reads the hand-written bytes, not the output of <<, so a matching mistake in writer and
    // reader cannot hide.
    QDataStream stream(expected);
    PlayListItem read;
    stream >> read;
    QCOMPARE(stream.status(), QDataStream::Ok);
    // Null and empty strings compare equal in Qt, so nullness needs its own check.
    QCOMPARE(read.url().isNull(), value.url().isNull());
    QCOMPARE(read.url(), value.url());
    QCOMPARE(read.title().isNull(), value.title().isNull());
    QCOMPARE(read.title(), value.title());
    QCOMPARE(read.duration(), value.duration());
    QCOMPARE(read.lastTime(), value.lastTime());
    QCOMPARE(read.stars(), value.stars());
    // The time strings are rebuilt from the times read, never taken from the file.
    PlayListItem rebuilt = value;
    // Needed for the default row: its strings are null until a setter runs, while the entry read
    // back has "00:00:00".
    rebuilt.setDuration(value.duration());
    rebuilt.setLastTime(value.lastTime());
    QCOMPARE(read.durationString(), rebuilt.durationString());
    QCOMPARE(read.lastTimeString(), rebuilt.lastTimeString());
}

void TestPlayListItem::listBytes()
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << QList<PlayListItem>{item("/m/a", "A", 3723000, 1000, 3), PlayListItem()};
    const QByteArray expected = bytes("00000002") + bytes(normalRecord) + bytes(defaultRecord);
    QCOMPARE(data.toHex(' '), expected.toHex(' '));

    const QList<PlayListItem> read = readList(data);
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(0).title(), QStringLiteral("A"));
    QCOMPARE(read.at(0).durationString(), QStringLiteral("01:02:03"));
    QVERIFY(read.at(1).url().isNull());
    // The default entry went in with null time strings and comes back with text, so a round trip
    // is not exact here.
    QCOMPARE(read.at(1).durationString(), QStringLiteral("00:00:00"));
    QCOMPARE(read.at(1).lastTimeString(), QStringLiteral("00:00:00"));
}

void TestPlayListItem::damagedLists_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("streamOk");
    QTest::addColumn<int>("intact");
    // Byte offset at which the first bad record starts, or -1 when the list is whole. An
    // unreadable count gives 0.
    QTest::addColumn<qint64>("damageAt");
    QTest::newRow("no bytes") << QByteArray() << false << 0 << qint64(0);
    QTest::newRow("four zero bytes") << bytes("00000000") << true << 0 << qint64(-1);
    QTest::newRow("count cut short") << bytes("000000") << false << 0 << qint64(0);
    // The second record would start at 4 bytes of count + 38 bytes of normalRecord = 42.
    QTest::newRow("count 2, one record")
        << bytes("00000002") + bytes(normalRecord) << false << 1 << qint64(42);
    // The data ends at byte 41, but the report names the start of the broken record, 4, not the
    // point of the cut.
    QTest::newRow("record cut in the stars")
        << bytes("00000001") + bytes(normalRecord).chopped(1) << false << 0 << qint64(4);
    QTest::newRow("string cut short")
        << bytes("00000001 00000008 002f006d") << false << 0 << qint64(4);
    // Characters take two bytes, so a length of 3 cannot be a string.
    QTest::newRow("odd string length")
        << bytes("00000001 00000003 002f00") << false << 0 << qint64(4);
    // Counts no file could back: must not be taken as an allocation size.
    QTest::newRow("count 0x7fffffff")
        << bytes("7fffffff") + bytes(normalRecord) << false << 1 << qint64(42);
    // The count does not fit a signed 32-bit int, yet the record that is there must still be read:
    // 4 + 28 = 32.
    QTest::newRow("count 0xffffffff")
        << bytes("ffffffff") + bytes(defaultRecord) << false << 1 << qint64(32);
    // The length is even, so it has to be refused for exceeding the two bytes left.
    QTest::newRow("string length past the end")
        << bytes("00000002") + bytes(normalRecord) + bytes("7ffffffe 0041") << false << 1
        << qint64(42);
    // Times and ratings no player writes: the bytes are not a record.
    QTest::newRow("negative duration")
        << bytes("00000001 00000002 0061 00000002 0061 a5a5a5a5a5a5a5a5 0000000000000000 00000000")
        << false << 0 << qint64(4);
    // The record is complete in length, so its value alone must cause the refusal.
    QTest::newRow("negative last time")
        << bytes("00000001 00000002 0061 00000002 0061 0000000000000000 8000000000000000 00000000")
        << false << 0 << qint64(4);
    QTest::newRow("rating out of range")
        << bytes("00000001 00000002 0061 00000002 0061 0000000000000000 0000000000000000 a5a5a5a5")
        << false << 0 << qint64(4);
}

// The records before the damage survive, and the report says where it starts.
void TestPlayListItem::damagedLists()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, streamOk);
    QFETCH(int, intact);
    QFETCH(qint64, damageAt);
    QDataStream stream(data);
    PlayListItem::ListReport report;
    const QList<PlayListItem> items = PlayListItem::readList(stream, &report);
    QCOMPARE(stream.status() == QDataStream::Ok, streamOk);
    QCOMPARE(items.size(), intact);
    QCOMPARE(report.intact, intact);
    QCOMPARE(report.damageAt, damageAt);
    // Rows with a surviving record begin with normalRecord, which has 3 stars, or defaultRecord,
    // which has a null url.
    if (intact > 0)
        QCOMPARE(items.first().stars() == 3 || items.first().url().isNull(), true);
}

// Reading stops once the count is met, so trailing bytes are not taken for a damaged record.
void TestPlayListItem::bytesAfterLastRecordAreIgnored()
{
    const QList<PlayListItem> read =
        readList(bytes("00000001") + bytes(normalRecord) + bytes("deadbeef"));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.at(0).url(), QStringLiteral("/m/a"));
    QCOMPARE(read.at(0).stars(), 3);
}

// No application object is created; these tests need neither an event loop nor a display.
QTEST_APPLESS_MAIN(TestPlayListItem)
#include "tst_playlistitem.moc"
