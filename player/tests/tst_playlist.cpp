/*
 * Drives a real play list widget against list files in a temporary folder and checks its rows, its
 * buttons and the exact bytes it stores. Helpers build the expected files with the same stream
 * operators, so tests can cut or overwrite them at known offsets. The same class serves as play
 * list and as history: a maximum above 0 makes it a history with the newest entry on top. Saving
 * is more than writing, as it merges what another instance stored, waits for a running load and
 * replaces the file in one step. Tests that expect warnings create the message log before the call
 * that logs them.
 */
#include "FileSizeLimit.h"
#include "MessageLog.h"
#include "PlayList.h"

#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The spaces group the fields for the reader and are taken out before decoding.
QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// A null title means "use the url", while an empty one that is not null stays empty.
// saveWritesExactBytes depends on that difference.
PlayListItem item(const QString &url, const QString &title = QString())
{
    PlayListItem result;
    result.setUrl(url);
    result.setTitle(title.isNull() ? url : title);
    return result;
}

// Found through the object tree; it gives the tests the model and the selection behind the visible
// list.
QListView *view(const PlayList &list)
{
    return list.findChild<QListView *>();
}

int rowCount(const PlayList &list)
{
    return view(list)->model()->rowCount();
}

QStringList urls(const PlayList &list)
{
    QStringList result;
    for (int row = 0; row < rowCount(list); ++row)
        result.append(list.itemAt(row).url());
    return result;
}

// Entries in the given order, copies included, before any maximum applies.
void fill(PlayList &list, const QStringList &entries)
{
    // insertItemAt would remove copies and apply the maximum. Inserting a bare row in the model
    // and then setting its item does neither, so lists with copies or too many rows can be set up.
    for (const QString &url : entries) {
        const int row = rowCount(list);
        view(list)->model()->insertRows(row, 1);
        list.setItemAt(item(url), row);
    }
}

QStringList numbered(int count, const QString &prefix = QStringLiteral("u"))
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result.append(prefix + QString::number(i));
    return result;
}

// Finds a button by its label. A changed label gives null, which the callers check before they
// click.
QToolButton *button(const PlayList &list, const QString &text)
{
    for (QToolButton *candidate : list.findChildren<QToolButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// A file that can't be opened reads as empty, so tests that care about the difference also check
// that it exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing QVERIFY marks the test as failed but returns from this helper alone. The data is on
// disk when the function returns, since the QFile closes there.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Gives the count in four bytes, then the records in order.
QByteArray storedList(const QList<PlayListItem> &items)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << items;
    return data;
}

// The two-digit number keeps the urls equally long up to 100 items. Each record then takes 100
// bytes: 40 for the url of 18 characters with its length, 40 for the equal title, 20 for the
// numbers. The offsets in the damage tests follow from this.
QList<PlayListItem> numberedItems(int count)
{
    QList<PlayListItem> items;
    for (int i = 0; i < count; ++i)
        items.append(item(QStringLiteral("/media/clip-%1.mkv").arg(i, 2, 10, QLatin1Char('0'))));
    return items;
}

QStringList urlsOf(const QList<PlayListItem> &items)
{
    QStringList result;
    for (const PlayListItem &entry : items)
        result.append(entry.url());
    return result;
}

// Where each record of a stored list ends, from the start of the file.
QList<int> recordEnds(const QList<PlayListItem> &items)
{
    QList<int> ends;
    // The first record starts after the four bytes of the count. Each record is then streamed
    // alone to learn its size, so with numberedItems the ends are 104, 204, 304 and so on.
    int end = 4;
    for (const PlayListItem &entry : items) {
        QByteArray record;
        QDataStream stream(&record, QIODevice::WriteOnly);
        stream << entry;
        end += record.size();
        ends.append(end);
    }
    return ends;
}

// Gives 0 when the file can't be examined.
quint64 inodeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

} // namespace

// Each test and each data row gets a new folder and a new list from init(), so neither files nor
// rows carry over.
class TestPlayList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void insertItemAt_data();
    void insertItemAt();
    void insertTitles_data();
    void insertTitles();
    void itemAtAndSetItemAt();
    void removeTakesEveryCopy();
    void clearButton();
    void removeSelectionButton();
    void saveWritesExactBytes();
    void loadRestoresSavedList();
    void loadKeepsEveryEntryAfterDuplicate();
    void loadStopsAtMaximum();
    void loadOfMissingFileIsEmptyAndSilent();
    void damagedListKeepsItsIntactEntries_data();
    void damagedListKeepsItsIntactEntries();
    void unwritableSaveFileIsLogged();
    void saveReplacesTheFileAtomically();
    void failedSaveKeepsThePreviousFile();
    void doubleClickAnnouncesAndSaves();
    void destructorWritesNothing();
    void saveKeepsWhatAnotherInstanceWrote_data();
    void saveKeepsWhatAnotherInstanceWrote();
    void backgroundLoadKeepsEntriesAddedMeanwhile_data();
    void backgroundLoadKeepsEntriesAddedMeanwhile();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<PlayList> m_list;
};

void TestPlayList::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_list.reset(new PlayList);
    // The file does not exist yet. A test that needs stored content writes it first and then
    // loads.
    m_list->setSaveFile(path(QStringLiteral("playlist.qds")));
}

void TestPlayList::cleanup()
{
    // The list goes before the folder that holds its file.
    m_list.reset();
    m_dir.reset();
}

void TestPlayList::insertItemAt_data()
{
    // "landed" is the row where the new entry ends up after copies are removed and the list is
    // cut, which may differ from the row asked for; -1 means refused.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("landed");
    QTest::addColumn<QStringList>("after");

    const QStringList abc{"a", "b", "c"};
    QTest::newRow("empty list") << QStringList() << -1 << "x" << 0 << 0 << QStringList{"x"};
    QTest::newRow("top") << abc << -1 << "x" << 0 << 0 << QStringList{"x", "a", "b", "c"};
    QTest::newRow("middle") << abc << -1 << "x" << 2 << 2 << QStringList{"a", "b", "x", "c"};
    QTest::newRow("append") << abc << -1 << "x" << 3 << 3 << QStringList{"a", "b", "c", "x"};
    // The list holds u0 to u19; the new entry on top pushes out u19.
    QTest::newRow("full history drops its last entry")
        << numbered(20) << 20 << "new" << 0 << 0 << QStringList{"new"} + numbered(19);
    // One insertion removes as many rows as needed, here six: 25 entries and the new one become
    // 20.
    QTest::newRow("over-full list is cut to the maximum")
        << numbered(25) << 20 << "new" << 0 << 0 << QStringList{"new"} + numbered(19);
    QTest::newRow("below the maximum")
        << abc << 4 << "x" << 0 << 0 << QStringList{"x", "a", "b", "c"};
    // The new entry must survive its own insertion. So c gives way instead of x, and x lands in
    // row 2 though row 3 was asked for.
    QTest::newRow("append to a full list")
        << abc << 3 << "x" << 3 << 2 << QStringList{"a", "b", "x"};
    QTest::newRow("zero maximum is unlimited")
        << numbered(25) << 0 << "new" << 0 << 0 << QStringList{"new"} + numbered(25);
    QTest::newRow("later copy moves up") << QStringList{"a", "b", "x", "c"} << -1 << "x" << 0 << 0
                                         << QStringList{"x", "a", "b", "c"};
    // An equal entry that already stands at the target row is not treated as a copy to remove; it
    // moves down one row. Callers that want a single copy remove the url first, as the history
    // steps further down do.
    QTest::newRow("copy at the row is kept")
        << abc << -1 << "a" << 0 << 0 << QStringList{"a", "a", "b", "c"};
    // After the insertion the rows are x, a, x, b. Removing the old copy in row 0 shifts the new
    // one from row 2 to row 1.
    QTest::newRow("earlier copy moves down")
        << QStringList{"x", "a", "b"} << -1 << "x" << 2 << 1 << QStringList{"a", "x", "b"};
    // The rows are x, x, a, x for a moment; the first and the last go, which leaves the new entry
    // in row 0.
    QTest::newRow("copies on both sides")
        << QStringList{"x", "a", "x"} << -1 << "x" << 1 << 0 << QStringList{"x", "a"};
    QTest::newRow("urls differing in case are distinct")
        << QStringList{"X"} << -1 << "x" << 0 << 0 << QStringList{"x", "X"};
    QTest::newRow("past the end changes nothing") << abc << -1 << "x" << 4 << -1 << abc;
    // The url c is already in the list and must stay: the row is checked before any copy is
    // removed.
    QTest::newRow("past the end of a full list changes nothing")
        << abc << 3 << "c" << 4 << -1 << abc;
    // Three entries stay under a maximum of 2, so neither setting the maximum nor a refused
    // insertion cuts the list.
    QTest::newRow("negative row changes nothing") << abc << 2 << "a" << -1 << -1 << abc;
}

void TestPlayList::insertItemAt()
{
    QFETCH(QStringList, before);
    QFETCH(int, maxRows);
    QFETCH(QString, url);
    QFETCH(int, row);
    QFETCH(int, landed);
    QFETCH(QStringList, after);
    fill(*m_list, before);
    m_list->setMaxRows(maxRows);
    QCOMPARE(m_list->maxRows(), maxRows);

    QCOMPARE(m_list->insertItemAt(item(url, QStringLiteral("title")), row), landed);
    QCOMPARE(urls(*m_list), after);
    // fill() uses the url as title, so this title proves that the row holds the new item and not
    // an old copy.
    if (landed >= 0)
        QCOMPARE(m_list->itemAt(landed).title(), QStringLiteral("title"));
}

void TestPlayList::insertTitles_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title");
    QTest::newRow("path") << "/media/films/a b.mkv"
                          << "a b.mkv";
    QTest::newRow("file url") << "file:///media/c.mp4"
                              << "c.mp4";
    QTest::newRow("stream") << "http://example.org/live/d.m3u8"
                            << "http://example.org/live/d.m3u8";
    QTest::newRow("file scheme is case-sensitive") << "FILE:///media/e.mp4"
                                                   << "FILE:///media/e.mp4";
}

void TestPlayList::insertTitles()
{
    QFETCH(QString, url);
    QFETCH(QString, title);
    m_list->insert(url, 0);
    const PlayListItem stored = m_list->itemAt(0);
    QCOMPARE(stored.url(), url);
    QCOMPARE(stored.title(), title);
    QCOMPARE(stored.durationString(), QStringLiteral("00:00:00"));
    QCOMPARE(stored.lastTimeString(), QStringLiteral("00:00:00"));
}

void TestPlayList::itemAtAndSetItemAt()
{
    fill(*m_list, {"a", "b", "c"});
    // A row outside the list gives a default item with null strings and zero times, not an error.
    const PlayListItem missing = m_list->itemAt(99);
    QVERIFY(missing.url().isNull());
    QVERIFY(missing.title().isNull());
    QCOMPARE(missing.duration(), qint64(0));
    QCOMPARE(missing.lastTime(), qint64(0));

    PlayListItem played = item(QStringLiteral("b"));
    played.setDuration(60000);
    m_list->setItemAt(played, 1);
    QCOMPARE(m_list->itemAt(1).durationString(), QStringLiteral("00:01:00"));
    // Row 3 is one past the end. insertItemAt would append there, but setItemAt replaces existing
    // rows and ignores others.
    m_list->setItemAt(item(QStringLiteral("z")), 3);
    m_list->setItemAt(item(QStringLiteral("z")), -1);
    QCOMPARE(urls(*m_list), (QStringList{"a", "b", "c"}));
}

void TestPlayList::removeTakesEveryCopy()
{
    fill(*m_list, {"a", "b", "c", "d", "e"});
    // Puts x in the first, a middle and the last row. Rows shift as entries go, so a removal that
    // skipped one after each hit or stopped at the first would show.
    for (int row : {0, 2, 4})
        m_list->setItemAt(item(QStringLiteral("x")), row);
    m_list->insertItemAt(item(QStringLiteral("X")), 0);
    m_list->remove(QStringLiteral("x"));
    QCOMPARE(urls(*m_list), (QStringList{"X", "b", "d"}));
    m_list->remove(QStringLiteral("none"));
    QCOMPARE(rowCount(*m_list), 3);
}

void TestPlayList::clearButton()
{
    QToolButton *clear = button(*m_list, QStringLiteral("Clear"));
    QVERIFY(clear);
    // A click on the empty list must do no harm, so it comes before the list is filled.
    clear->click();
    QCOMPARE(rowCount(*m_list), 0);
    fill(*m_list, {"a", "b"});
    clear->click();
    QCOMPARE(rowCount(*m_list), 0);
}

void TestPlayList::removeSelectionButton()
{
    QToolButton *remove = button(*m_list, QStringLiteral("-"));
    QVERIFY(remove);
    QCOMPARE(remove->toolTip(), QStringLiteral("Remove selected items"));
    fill(*m_list, numbered(7));
    // Nothing is selected yet, so nothing may go.
    remove->click();
    QCOMPARE(rowCount(*m_list), 7);

    QListView *listView = view(*m_list);
    QCOMPARE(listView->selectionMode(), QAbstractItemView::ExtendedSelection);
    QItemSelectionModel *selection = listView->selectionModel();
    const QAbstractItemModel *model = listView->model();
    // Row 5 is selected before row 2, so the result must not depend on the order of selection.
    // Removing row 2 first without care would shift u5 to row 4 and take u6 instead.
    selection->select(model->index(5, 0), QItemSelectionModel::ClearAndSelect);
    selection->select(model->index(2, 0), QItemSelectionModel::Select);
    remove->click();
    QCOMPARE(urls(*m_list), (QStringList{"u0", "u1", "u3", "u4", "u6"}));

    selection->select(QItemSelection(model->index(0, 0), model->index(4, 0)),
                      QItemSelectionModel::ClearAndSelect);
    remove->click();
    QCOMPARE(rowCount(*m_list), 0);
}

void TestPlayList::saveWritesExactBytes()
{
    m_list->insert(QStringLiteral("/m/a"), 0);
    // An empty title is stored with the length 0; a null string would be stored as ffffffff.
    PlayListItem played = item(QStringLiteral("b"), QString(""));
    played.setDuration(3723000);
    played.setLastTime(1000);
    played.setStars(2);
    m_list->insertItemAt(played, 1);
    m_list->save();
    // Fixes the stored format: a big-endian count, then per record the url and the title as a byte
    // length with UTF-16 text, duration and last time in 64 bits, and the stars in 32. The url
    // "/m/a" takes 8 bytes, and 3723000 ms is 38cef8. A change here would make lists that people
    // already have unreadable.
    const QByteArray expected = bytes("00000002"
                                      " 00000008 002f006d002f0061 00000002 0061"
                                      " 0000000000000000 0000000000000000 00000000"
                                      " 00000002 0062 00000000"
                                      " 000000000038cef8 00000000000003e8 00000002");
    QCOMPARE(readFile(m_list->saveFile()).toHex(' '), expected.toHex(' '));

    // Saving again truncates rather than appends.
    m_list->clearItems();
    m_list->save();
    QCOMPARE(readFile(m_list->saveFile()), bytes("00000000"));
}

void TestPlayList::loadRestoresSavedList()
{
    PlayListItem played = item(QStringLiteral("/m/b.mkv"), QStringLiteral("B"));
    played.setDuration(5400000);
    played.setLastTime(760000);
    played.setStars(1);
    m_list->insertItemAt(item(QStringLiteral("/m/a.mkv")), 0);
    m_list->insertItemAt(played, 1);
    m_list->save();

    // A second list reads the file, so the values checked come from the disk and not from memory.
    PlayList restored;
    restored.setSaveFile(m_list->saveFile());
    restored.load();
    QCOMPARE(urls(restored), (QStringList{"/m/a.mkv", "/m/b.mkv"}));
    const PlayListItem second = restored.itemAt(1);
    QCOMPARE(second.title(), QStringLiteral("B"));
    QCOMPARE(second.durationString(), QStringLiteral("01:30:00"));
    QCOMPARE(second.lastTimeString(), QStringLiteral("00:12:40"));
    QCOMPARE(second.stars(), 1);
}

void TestPlayList::loadKeepsEveryEntryAfterDuplicate()
{
    // Seven records with two repeated urls make five rows. After the second a, the list is b, a
    // and shorter than the number of records read. A row taken from the record number would then
    // lie past the end, and the insertion would be refused.
    const QStringList stored{"a", "b", "a", "c", "d", "b", "e"};
    QList<PlayListItem> items;
    for (const QString &url : stored)
        items.append(item(url));
    writeFile(m_list->saveFile(), storedList(items));
    m_list->load();
    // A later copy moves its url down to where the file has it; nothing after it is lost.
    QCOMPARE(urls(*m_list), (QStringList{"a", "c", "d", "b", "e"}));
}

void TestPlayList::loadStopsAtMaximum()
{
    QList<PlayListItem> items;
    for (const QString &url : numbered(25))
        items.append(item(url));
    writeFile(m_list->saveFile(), storedList(items));
    // The maximum is set before the load. The first 20 records are kept, which in a history are
    // the newest.
    m_list->setMaxRows(20);
    m_list->load();
    QCOMPARE(urls(*m_list), numbered(20));
}

void TestPlayList::loadOfMissingFileIsEmptyAndSilent()
{
    MessageLog log;
    m_list->load();
    QCOMPARE(rowCount(*m_list), 0);
    // No file is the normal state of a first start, so no warning is logged, and the save that
    // follows creates an empty list.
    QVERIFY(log.isEmpty());
    QVERIFY(m_list->save());
    QCOMPARE(readFile(m_list->saveFile()), bytes("00000000"));
}

void TestPlayList::damagedListKeepsItsIntactEntries_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<int>("surviving");
    QTest::addColumn<bool>("keptAsBad");

    const QList<PlayListItem> items = numberedItems(30);
    const QByteArray intact = storedList(items);
    const QList<int> ends = recordEnds(items);
    // The 30 records take 3004 bytes, so the cut falls at byte 1802, two bytes before the end of
    // record 18.
    const int cut = intact.size() * 6 / 10;
    // Counts the records that end at or before the cut. Record 17 ends at 1704 and record 18 at
    // 1804, so 17 survive.
    const int beforeCut = int(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
    QByteArray garbage = intact;
    // The first two of these bytes fall into the star count of record 18. Its url and title are
    // still readable, yet the record counts as damaged and is expected to be dropped.
    garbage.replace(cut, 64, QByteArray(64, char(0xa5)));
    QByteArray hugeCount = intact;
    hugeCount.replace(0, 4, bytes("7fffffff"));
    QByteArray hugeString = intact;
    // Offset 1004, the end of record 10, is where the url length of record 11 stands. The false
    // length is even, as UTF-16 text needs, so it is not rejected for being odd.
    hugeString.replace(ends.at(9), 4, bytes("7ffffffe"));

    QTest::newRow("cut at 60 %") << intact.left(cut) << beforeCut << true;
    QTest::newRow("garbage at 60 %") << garbage << beforeCut << true;
    QTest::newRow("random bytes from 60 % on")
        << intact.left(cut) + bytes("8c1f 03d2 77a0 5b19 e4c6 0f31") << beforeCut << true;
    // The count promises far more than the 30 records that follow; all of them are intact and must
    // be kept.
    QTest::newRow("huge count") << hugeCount << 30 << true;
    QTest::newRow("huge string length in record 11") << hugeString << 10 << true;
    // Two bytes are not even a whole count, so no entry survives, but the file is still kept as
    // damaged.
    QTest::newRow("count cut short") << bytes("0000") << 0 << true;
    // An empty file is logged as damaged too, but it has nothing worth keeping, so no copy is
    // made.
    QTest::newRow("no bytes (a cut save of the past)") << QByteArray() << 0 << false;
}

// The records before the damage stay; the damage is logged; the first save keeps the damaged
// file beside the list, later saves leave that copy alone.
void TestPlayList::damagedListKeepsItsIntactEntries()
{
    QFETCH(QByteArray, damaged);
    QFETCH(int, surviving);
    QFETCH(bool, keptAsBad);
    writeFile(m_list->saveFile(), damaged);
    MessageLog log;
    m_list->load();
    QCOMPARE(urls(*m_list), urlsOf(numberedItems(30).mid(0, surviving)));
    // One warning for the whole file, not one for each lost record.
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(
        log.warnings().first().contains(QStringLiteral("is damaged: kept %1 of ").arg(surviving)),
        qPrintable(log.warnings().first()));

    m_list->insert(QStringLiteral("/media/new.mkv"), m_list->count());
    QVERIFY(m_list->save());
    const QString bad = m_list->saveFile() + QStringLiteral(".bad");
    QCOMPARE(QFile::exists(bad), keptAsBad);
    if (keptAsBad)
        QCOMPARE(readFile(bad), damaged);
    // readList takes its stream by reference, which a plain temporary can't bind to. The
    // dereferenced pointer can, and it lives until the end of the statement.
    QCOMPARE(urlsOf(PlayListItem::readList(
                 *std::make_unique<QDataStream>(readFile(m_list->saveFile())))),
             urls(*m_list));

    m_list->remove(QStringLiteral("/media/new.mkv"));
    QVERIFY(m_list->save());
    // A second copy would get a number at its end. The first save has replaced the damaged file
    // with a whole one, so this save has nothing to set aside.
    QVERIFY(!QFile::exists(bad + QStringLiteral(".1")));
    if (keptAsBad)
        QCOMPARE(readFile(bad), damaged);
    QCOMPARE(rowCount(*m_list), surviving);
}

void TestPlayList::unwritableSaveFileIsLogged()
{
    fill(*m_list, {"a"});
    m_list->setSaveFile(path(QStringLiteral("no/such/dir/playlist.qds")));
    MessageLog log;
    m_list->save();
    const QStringList warnings = log.warnings();
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(QStringLiteral("File open error: ")),
             qPrintable(warnings.first()));
    QVERIFY2(warnings.first().contains(QStringLiteral("no/such/dir/playlist.qds: ")),
             qPrintable(warnings.first()));
    // A failed save leaves the entries in memory as they were.
    QCOMPARE(urls(*m_list), QStringList{"a"});
    m_list->setSaveFile(path(QStringLiteral("playlist.qds")));
}

// Each save writes a new file and renames it over the old one: the old inode is never
// truncated, and no temporary file stays behind.
void TestPlayList::saveReplacesTheFileAtomically()
{
    fill(*m_list, {"a", "b"});
    QVERIFY(m_list->save());
    const quint64 first = inodeOf(m_list->saveFile());
    // Holding the old file open also keeps its inode in use, so the number can't be given to the
    // new file and the comparison below is meaningful.
    QFile old(m_list->saveFile());
    QVERIFY(old.open(QIODevice::ReadOnly));
    fill(*m_list, {"c"});
    QVERIFY(m_list->save());
    QVERIFY(inodeOf(m_list->saveFile()) != first);
    // A reader that had the old file open still reads it whole.
    QCOMPARE(old.readAll(), storedList({item("a"), item("b")}));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             QStringList{QStringLiteral("playlist.qds")});
}

void TestPlayList::failedSaveKeepsThePreviousFile()
{
    const QList<PlayListItem> previous = numberedItems(19);
    writeFile(m_list->saveFile(), storedList(previous));
    m_list->load();
    // Adds the other 41 entries, which makes 60 in all.
    for (const PlayListItem &entry : numberedItems(60).mid(19))
        m_list->insertItemAt(entry, 0);
    MessageLog log;
    {
        // Room for the old list, not for the new one.
        FileSizeLimit full(storedList(previous).size() + 100);
        // At 100 bytes a record the limit is 2004 bytes: the 1904 of the old list and 100 more.
        // The new list needs 6004, so the write fails partway, after some data has gone through.
        QVERIFY(!m_list->save());
    }
    QCOMPARE(readFile(m_list->saveFile()), storedList(previous));
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().startsWith(QStringLiteral("File open error: ")),
             qPrintable(log.warnings().first()));
    QVERIFY2(log.warnings().first().contains(QStringLiteral("File too large")),
             qPrintable(log.warnings().first()));
    // The partly written new file must be gone as well.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             QStringList{QStringLiteral("playlist.qds")});
    // With room again, the next save writes everything.
    QVERIFY(m_list->save());
    // All 60 entries are there, so the failed save neither lost the additions nor took them as
    // already stored.
    QCOMPARE(
        PlayListItem::readList(*std::make_unique<QDataStream>(readFile(m_list->saveFile()))).size(),
        60);
}

void TestPlayList::doubleClickAnnouncesAndSaves()
{
    fill(*m_list, {"/m/a", "/m/b"});
    // No file exists before the double click, so the one read at the end was written by it.
    QVERIFY(!QFile::exists(m_list->saveFile()));
    QSignalSpy aboutToPlay(m_list.data(), &PlayList::aboutToPlay);

    // The view's own double-click signal, as a double click on the second entry emits it.
    QListView *listView = view(*m_list);
    QVERIFY(QMetaObject::invokeMethod(listView, "doubleClicked",
                                      Q_ARG(QModelIndex, listView->model()->index(1, 0))));
    QCOMPARE(aboutToPlay.size(), 1);
    QCOMPARE(aboutToPlay.first().first().toString(), QStringLiteral("/m/b"));
    QCOMPARE(readFile(m_list->saveFile()).left(4), bytes("00000002"));
}

// The owner saves once at exit; the list's own end must not write the file a second time.
void TestPlayList::destructorWritesNothing()
{
    fill(*m_list, {"a", "b", "c"});
    // The path is copied first, because the list that knows it is destroyed on the next line.
    const QString saveFile = m_list->saveFile();
    m_list.reset();
    QVERIFY(!QFile::exists(saveFile));
}

void TestPlayList::saveKeepsWhatAnotherInstanceWrote_data()
{
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("firstDoes");
    QTest::addColumn<QStringList>("secondDoes");
    QTest::addColumn<QStringList>("result");
    // Steps: "+x" appends (play list) or plays (history) x, "-x" removes x.
    QTest::newRow("play list: both add") << -1 << QStringList{"a", "b"} << QStringList{"+c"}
                                         << QStringList{"+d"} << QStringList{"a", "b", "c", "d"};
    // The second instance stores a, b, c, d, still with b. The first one's removal must win over
    // that, while d must stay.
    QTest::newRow("play list: one removes, one adds")
        << -1 << QStringList{"a", "b", "c"} << QStringList{"-b"} << QStringList{"+d"}
        << QStringList{"a", "c", "d"};
    QTest::newRow("play list: both remove") << -1 << QStringList{"a", "b", "c"} << QStringList{"-a"}
                                            << QStringList{"-c"} << QStringList{"b"};
    QTest::newRow("history: both play") << 20 << QStringList{"a", "b"} << QStringList{"+x"}
                                        << QStringList{"+y"} << QStringList{"x", "y", "a", "b"};
    // The second stores y, a, b, c. The first has moved c to the top, so the merge takes c out of
    // its old place instead of keeping it twice.
    QTest::newRow("history: one replays an old entry")
        << 20 << QStringList{"a", "b", "c"} << QStringList{"+c"} << QStringList{"+y"}
        << QStringList{"c", "y", "a", "b"};
    QTest::newRow("history: one removes an entry")
        << 20 << QStringList{"a", "b", "c"} << QStringList{"-b"} << QStringList{"+y"}
        << QStringList{"y", "a", "c"};
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(QString::number(i));
    // The first holds z, x and 0 to 17, the second y and 0 to 18. The three new entries leave room
    // for 17 of the old ones, 0 to 16.
    QTest::newRow("history: newest 20 of both")
        << 20 << twenty << QStringList{"+x", "+z"} << QStringList{"+y"}
        << QStringList{"z", "x", "y"} + twenty.mid(0, 17);
}

// Two instances read the same file; the second saves first. The first one's save keeps the
// second's changes and adds its own.
void TestPlayList::saveKeepsWhatAnotherInstanceWrote()
{
    QFETCH(int, maxRows);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, firstDoes);
    QFETCH(QStringList, secondDoes);
    QFETCH(QStringList, result);
    QList<PlayListItem> items;
    for (const QString &url : stored)
        items.append(item(url));
    writeFile(m_list->saveFile(), storedList(items));

    PlayList second;
    // Both load the same file before either changes anything. From this common start, a save can
    // tell an entry removed here from one added by the other side.
    for (PlayList *list : {m_list.data(), &second}) {
        list->setSaveFile(m_list->saveFile());
        list->setMaxRows(maxRows);
        list->load();
    }
    auto apply = [maxRows](PlayList &list, const QStringList &steps) {
        for (const QString &step : steps) {
            const QString url = step.mid(1);
            if (step.startsWith(QLatin1Char('-'))) {
                list.remove(url);
            } else if (maxRows > 0) {
                // insertItemAt keeps an equal entry that stands at the target row, so replaying
                // the top entry without this removal would leave it twice.
                list.remove(url);
                list.insertItemAt(item(url), 0);
            } else {
                list.insertItemAt(item(url), list.count());
            }
        }
    };
    apply(*m_list, firstDoes);
    apply(second, secondDoes);
    QVERIFY(second.save());
    QVERIFY(m_list->save());
    // The save also brings the merged entries into the list in memory, so the rows shown and the
    // file agree.
    QCOMPARE(urls(*m_list), result);
    PlayList reread;
    reread.setSaveFile(m_list->saveFile());
    reread.load();
    QCOMPARE(urls(reread), result);

    // A list file deleted or cut meanwhile does not count as the other side removing entries.
    QVERIFY(QFile::remove(m_list->saveFile()));
    apply(*m_list, {QStringLiteral("+late")});
    QVERIFY(m_list->save());
    // One more entry than before, unless the history was already full: at 20 of 20 the new one
    // pushes out the last.
    QCOMPARE(urls(*m_list).size(),
             result.size() + (maxRows > 0 && result.size() >= maxRows ? 0 : 1));
    // Six bytes hold the count and half of the first url length, so no record can be read back.
    writeFile(m_list->saveFile(), readFile(m_list->saveFile()).left(6));
    apply(*m_list, {QStringLiteral("+later")});
    QVERIFY(m_list->save());
    QVERIFY(urls(*m_list).contains(QStringLiteral("late")));
    QVERIFY(urls(*m_list).contains(QStringLiteral("later")));
}

void TestPlayList::backgroundLoadKeepsEntriesAddedMeanwhile_data()
{
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<QStringList>("result");
    // The play list keeps its stored entries first, the history its newest entries on top.
    QTest::newRow("play list") << -1 << QStringList{"a", "c", "x", "b"};
    // Played last, b is on top of x. Of the stored entries a fills the third row, b is already
    // there, and c falls to the maximum of 3.
    QTest::newRow("history") << 3 << QStringList{"b", "x", "a"};
}

void TestPlayList::backgroundLoadKeepsEntriesAddedMeanwhile()
{
    QFETCH(int, maxRows);
    QFETCH(QStringList, result);
    writeFile(m_list->saveFile(), storedList({item("a"), item("b"), item("c")}));
    m_list->setMaxRows(maxRows);
    // The spy is connected before the load starts, so the signal can't be missed.
    QSignalSpy loaded(m_list.data(), &PlayList::loaded);
    m_list->loadInBackground();
    QVERIFY(m_list->isLoading());
    // Added before the stored entries arrive, as a file given on the command line is.
    m_list->insertItemAt(item("x"), 0);
    // Each kind adds at its own end: the history on top, the play list after x in row 1.
    m_list->insertItemAt(item("b"), maxRows > 0 ? 0 : 1);
    QVERIFY(loaded.wait(5000));
    QVERIFY(!m_list->isLoading());
    QCOMPARE(urls(*m_list), result);

    // A save right after the start waits for the load instead of writing a short list.
    PlayList quick;
    quick.setSaveFile(m_list->saveFile());
    quick.setMaxRows(maxRows);
    quick.loadInBackground();
    QVERIFY(quick.save());
    // The list m_list was not saved in this test, so the file still holds a, b, c. A save that had
    // not waited would have left this list empty.
    QCOMPARE(urls(quick), (QStringList{"a", "b", "c"}));
}

// The list is a widget, so the tests need a full application object and not a guiless one.
QTEST_MAIN(TestPlayList)
#include "tst_playlist.moc"
