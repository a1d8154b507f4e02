/*
 * Checks how a play list model stores, moves and reports its entries, and how its delegate sizes
 * and paints them. Model tests fill a fresh model through its public calls, act on it, then
 * compare the stored urls and the signals caught by spies. Painting tests hand the delegate a
 * hand-built style option and an image instead of a view, then read single pixels or strips back.
 * The helpers fix the numbers the expectations rest on: two times in milliseconds, cells of 320 by
 * 30 pixels and a white background.
 */
#include "PlayListDelegate.h"
#include "PlayListModel.h"

#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QStringListModel>
#include <QtTest>

namespace {

// Gives every entry the same times, so later checks can name exact strings. The duration of
// 5400000 ms is 5400 s, shown as 01:30:00. The last time of 760000 ms is 760 s, or 12 min 40 s,
// shown as 00:12:40.
PlayListItem item(const QString &url)
{
    PlayListItem result;
    result.setUrl(url);
    result.setTitle(url);
    result.setDuration(5400000);
    result.setLastTime(760000);
    return result;
}

// A model of count entries named "0", "1", ...
void fill(PlayListModel &model, int count)
{
    // The rows must exist before they are filled, because setData() refuses a row at or past the
    // end.
    model.insertRows(0, count);
    for (int row = 0; row < count; ++row)
        model.setData(model.index(row), QVariant::fromValue(item(QString::number(row))));
}

// Reads items() rather than data(), so a test sees the stored list itself. Comparing the whole
// list catches a wrong order, a lost entry and a duplicate at once.
QStringList urls(const PlayListModel &model)
{
    QStringList result;
    for (const PlayListItem &entry : model.items())
        result.append(entry.url());
    return result;
}

// Stands in for the option a view would prepare. Cells are stacked without gaps: row 2 starts at y
// = 60 and ends at y = 89.
QStyleOptionViewItem cell(int row, QStyle::State state)
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, row * 30, 320, 30);
    option.state = QStyle::State_Enabled | state;
    return option;
}

// A fresh QImage has undefined pixels, so it must be filled before any comparison. At 300 pixels
// high it has room for ten cells, and opaque white makes every tint measurable.
QImage blankImage()
{
    QImage image(320, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// The painter lives just for this call. It has finished with the image when the function returns,
// so the caller can read pixels or copy the image straight away.
void paintCell(const QStyledItemDelegate &delegate, QImage &image, const QModelIndex &index,
               QStyle::State state)
{
    QPainter painter(&image);
    delegate.paint(&painter, cell(index.row(), state), index);
}

} // namespace

// Every slot builds its own model and keeps no fields, so the tests can run alone or in any order.
class TestPlayListModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowChanges_data();
    void rowChanges();
    void flags();
    void moves_data();
    void moves();
    void dataRoles();
    void setDataChecksRowAndRole();
    void setDataStoresWholeItem();
    void updateLayoutAsksForNewSizes();

    void sizeHintFollowsStyleState_data();
    void sizeHintFollowsStyleState();
    void emphasisedCellIsTinted();
    void otherDataGoesToBaseDelegate();
};

void TestPlayListModel::rowChanges_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("result");
    const QString d; // a default-constructed entry
    QTest::newRow("insert at top") << true << 0 << 2 << true << QStringList{d, d, "0", "1", "2"};
    QTest::newRow("insert inside") << true << 1 << 1 << true << QStringList{"0", d, "1", "2"};
    QTest::newRow("append") << true << 3 << 1 << true << QStringList{"0", "1", "2", d};
    // An insert position may equal the row count, which appends, but not exceed it: with three
    // rows, 3 is accepted above and 4 is refused here.
    QTest::newRow("insert past end") << true << 4 << 1 << false << QStringList{"0", "1", "2"};
    QTest::newRow("insert negative") << true << -1 << 1 << false << QStringList{"0", "1", "2"};
    // A count of zero is refused rather than accepted as a change that does nothing. The same
    // holds for removal below.
    QTest::newRow("insert none") << true << 0 << 0 << false << QStringList{"0", "1", "2"};
    QTest::newRow("remove first") << false << 0 << 1 << true << QStringList{"1", "2"};
    QTest::newRow("remove last two") << false << 1 << 2 << true << QStringList{"0"};
    QTest::newRow("remove all") << false << 0 << 3 << true << QStringList{};
    QTest::newRow("remove at count") << false << 3 << 1 << false << QStringList{"0", "1", "2"};
    // Removal is all or nothing. Rows 1 to 3 are asked for and the last one is 2, so the two rows
    // that do exist stay as well.
    QTest::newRow("remove too many") << false << 1 << 3 << false << QStringList{"0", "1", "2"};
    QTest::newRow("remove none") << false << 0 << 0 << false << QStringList{"0", "1", "2"};
    QTest::newRow("remove negative") << false << -1 << 1 << false << QStringList{"0", "1", "2"};
}

void TestPlayListModel::rowChanges()
{
    QFETCH(bool, insert);
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, accepted);
    QFETCH(QStringList, result);
    PlayListModel model;
    fill(model, 3);
    // The spies start after fill(), otherwise its own insertion would be counted with the change
    // under test.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    QCOMPARE(insert ? model.insertRows(row, count) : model.removeRows(row, count), accepted);
    QCOMPARE(urls(model), result);
    QCOMPARE(model.rowCount(), result.size());
    // An accepted change sends one signal of the matching kind, and a refused one sends none. An
    // attached view would go out of step with the model otherwise.
    QCOMPARE(inserted.size() + removed.size(), accepted ? 1 : 0);
    if (accepted) {
        const QList<QVariant> arguments = insert ? inserted.first() : removed.first();
        QCOMPARE(arguments.at(0).toModelIndex(), QModelIndex());
        QCOMPARE(arguments.at(1).toInt(), row);
        // Qt reports an inclusive range, so inserting 2 rows at 0 gives first 0 and last 1.
        QCOMPARE(arguments.at(2).toInt(), row + count - 1);
    }
}

void TestPlayListModel::flags()
{
    PlayListModel model;
    fill(model, 1);
    // Entries can be dragged to a new place; the list takes drops between them.
    QCOMPARE(model.flags(model.index(0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled
                                              | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled);
    // The invalid index stands for the list itself. Since it accepts drops and the entries do not,
    // a view offers the gaps between rows and never an entry as the target.
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    // An entry has no children, which keeps the model a flat list.
    QCOMPARE(model.rowCount(model.index(0)), 0);
}

void TestPlayListModel::moves_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("before");
    QTest::addColumn<QStringList>("result");
    const QStringList same{"0", "1", "2", "3", "4"};
    // The target counts rows as they stand before the move. Row 1 goes before row 4, the entry
    // "4", and ends up at position 3 once its old place has closed.
    QTest::newRow("down") << QList<int>{1} << 4 << QStringList{"0", "2", "3", "1", "4"};
    QTest::newRow("to the end") << QList<int>{0} << 5 << QStringList{"1", "2", "3", "4", "0"};
    QTest::newRow("up") << QList<int>{3} << 0 << QStringList{"3", "0", "1", "2", "4"};
    // A row has two targets that change nothing: its own number and the one after it.
    QTest::newRow("onto itself") << QList<int>{2} << 2 << same;
    QTest::newRow("just behind itself") << QList<int>{2} << 3 << same;
    QTest::newRow("two apart, down")
        << QList<int>{0, 2} << 4 << QStringList{"1", "3", "0", "2", "4"};
    // The rows are passed as 4, 2 but land as "2", "4": their order in the list counts, not the
    // order in which they were selected.
    QTest::newRow("two apart, up") << QList<int>{4, 2} << 1 << QStringList{"0", "2", "4", "1", "3"};
    // One row lies above the target and one below, so they move in opposite directions and still
    // have to meet in front of "2".
    QTest::newRow("around the drop row")
        << QList<int>{1, 3} << 2 << QStringList{"0", "1", "3", "2", "4"};
}

// Dragged rows land together, in their order, before the row they were dropped on, whether the
// view moves them or drops them on the model.
void TestPlayListModel::moves()
{
    QFETCH(QList<int>, rows);
    QFETCH(int, before);
    QFETCH(QStringList, result);
    PlayListModel model;
    fill(model, 5);
    QModelIndexList indexes;
    for (int row : rows)
        indexes.append(model.index(row));
    // mimeData() hands over a new object, and the scoped pointer deletes it even when a check
    // leaves the function early.
    QScopedPointer<QMimeData> data(model.mimeData(indexes));
    // The model has moved the rows by itself and still answers false. Qt's item views delete the
    // dragged source rows after an accepted move, which would remove entries a second time.
    QVERIFY(!model.dropMimeData(data.data(), Qt::MoveAction, before, 0, QModelIndex()));
    QCOMPARE(urls(model), result);

    // moveRow() takes one source row, so the cases with two rows can be checked through the drop
    // alone.
    if (rows.size() == 1) {
        PlayListModel single;
        fill(single, 5);
        // The expected return value follows from the data: moveRow() must answer false for the two
        // targets that leave the order as it was.
        const bool changes = urls(single) != result;
        QCOMPARE(single.moveRow(QModelIndex(), rows.first(), QModelIndex(), before), changes);
        QCOMPARE(urls(single), result);
    }
    // A copy is refused, so dropping the same data again must leave the list as the move left it.
    QVERIFY(!model.dropMimeData(data.data(), Qt::CopyAction, 0, 0, QModelIndex()));
    QCOMPARE(urls(model), result);
}

void TestPlayListModel::dataRoles()
{
    PlayListModel model;
    fill(model, 2);
    const QModelIndex second = model.index(1);
    // The display role carries the whole entry, not a text. That is how a delegate gets at the
    // times as well as the title.
    QCOMPARE(second.data(Qt::DisplayRole).value<PlayListItem>().url(), QStringLiteral("1"));
    QCOMPARE(second.data(Qt::EditRole).value<PlayListItem>().durationString(),
             QStringLiteral("01:30:00"));
    QVERIFY(!second.data(Qt::DecorationRole).isValid());
    QVERIFY(!second.data(Qt::ToolTipRole).isValid());
    // Row 2 is one past the end of this two-row model. Like the invalid index below, it has to
    // give an empty variant.
    QVERIFY(!model.data(model.index(2), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
}

void TestPlayListModel::setDataChecksRowAndRole()
{
    PlayListModel model;
    fill(model, 2);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QVariant value = QVariant::fromValue(item("new"));
    // Each call breaks one condition and keeps the other valid: a row below the range, a row equal
    // to the count, and a role that cannot be stored.
    QVERIFY(!model.setData(model.index(-1), value, Qt::DisplayRole));
    QVERIFY(!model.setData(model.index(2), value, Qt::DisplayRole));
    QVERIFY(!model.setData(model.index(0), value, Qt::ToolTipRole));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(urls(model), (QStringList{"0", "1"}));
}

// Stores an entry that differs from the old one in more than its url, to show that the whole entry
// is replaced.
void TestPlayListModel::setDataStoresWholeItem()
{
    PlayListModel model;
    fill(model, 2);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    PlayListItem rated = item("new");
    rated.setStars(4);
    QVERIFY(model.setData(model.index(1), QVariant::fromValue(rated), Qt::DisplayRole));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(1));
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(1));
    // The signal names just the role that was passed in, and its range starts and ends at the one
    // changed row.
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int>{Qt::DisplayRole});
    const PlayListItem stored = model.items().at(1);
    QCOMPARE(stored.url(), QStringLiteral("new"));
    QCOMPARE(stored.stars(), 4);
    QCOMPARE(stored.lastTimeString(), QStringLiteral("00:12:40"));

    // A value that is no item stores a default one.
    QVERIFY(model.setData(model.index(0), QStringLiteral("text"), Qt::EditRole));
    // The text cannot be converted to an entry, so the conversion gives a default one. setData()
    // still succeeds, and the old entry "0" is gone.
    QVERIFY(model.items().at(0).url().isNull());
    QVERIFY(model.items().at(0).durationString().isNull());
}

void TestPlayListModel::updateLayoutAsksForNewSizes()
{
    PlayListModel model;
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    model.updateLayout();
    QCOMPARE(layout.size(), 1);
    // An empty list of parents means that the layout of the whole model may have changed, which
    // makes views ask for size hints again.
    QVERIFY(layout.first().at(0).value<QList<QPersistentModelIndex>>().isEmpty());
    QCOMPARE(layout.first().at(1).value<QAbstractItemModel::LayoutChangeHint>(),
             QAbstractItemModel::NoLayoutChangeHint);
}

void TestPlayListModel::sizeHintFollowsStyleState_data()
{
    // The state travels as an int and is cast back in the test, so QStyle::State needs no
    // registration as a test data type.
    QTest::addColumn<int>("state");
    QTest::addColumn<QSize>("size");
    // Every option passed in is 30 pixels high, so the 20 expected here cannot come from its
    // rectangle. The width of 320 does match it.
    QTest::newRow("plain") << int(QStyle::State_None) << QSize(320, 20);
    QTest::newRow("selected") << int(QStyle::State_Selected) << QSize(320, 30);
    QTest::newRow("hovered") << int(QStyle::State_MouseOver) << QSize(320, 30);
    QTest::newRow("both") << int(QStyle::State_Selected | QStyle::State_MouseOver)
                          << QSize(320, 30);
}

void TestPlayListModel::sizeHintFollowsStyleState()
{
    QFETCH(int, state);
    QFETCH(QSize, size);
    PlayListModel model;
    fill(model, 3);
    const PlayListDelegate delegate;
    const QModelIndex index = model.index(2);
    QCOMPARE(delegate.sizeHint(cell(2, QStyle::State(state)), index), size);
}

// Paints one cell in four states on separate images, so no tint can build up on top of another.
void TestPlayListModel::emphasisedCellIsTinted()
{
    PlayListModel model;
    fill(model, 1);
    const PlayListDelegate delegate;
    const QPoint band(316, 27); // inside the band, clear of any text
    const QColor white(Qt::white);

    QImage plain = blankImage();
    paintCell(delegate, plain, model.index(0), QStyle::State_None);
    QCOMPARE(plain.pixelColor(band), white);

    QImage selected = blankImage();
    paintCell(delegate, selected, model.index(0), QStyle::State_Selected);
    QImage hovered = blankImage();
    paintCell(delegate, hovered, model.index(0), QStyle::State_MouseOver);
    QImage both = blankImage();
    paintCell(delegate, both, model.index(0), QStyle::State_Selected | QStyle::State_MouseOver);

    // Blue tints of rising strength: hover over selection is the deepest.
    const int hoveredRed = hovered.pixelColor(band).red();
    const int selectedRed = selected.pixelColor(band).red();
    const int bothRed = both.pixelColor(band).red();
    // White has a red part of 255 and a blue tint lowers it, so a smaller value means a stronger
    // tint.
    QVERIFY(hoveredRed < 255);
    QVERIFY(selectedRed < hoveredRed);
    QVERIFY(bothRed < selectedRed);
    // Worked out: 200 * 100/255 gives 78, white adds 255 * 155/255 = 155, and the sum is 233. The
    // margin of 2 allows for rounding in the blend.
    QVERIFY(qAbs(selected.pixelColor(band).blue() - 233) <= 2); // 200 at 100/255 over white

    // The time line is drawn only for an emphasised cell, below the title.
    const QRect timeLine(4, 17, 120, 8);
    QCOMPARE(plain.copy(timeLine), blankImage().copy(timeLine));
    // Compares two strips of equal size at the same height in one cell. Both carry the tint, so a
    // difference has to come from the text in the left one.
    QVERIFY(hovered.copy(timeLine) != hovered.copy(QRect(200, 17, 120, 8)));
}

// A model with plain strings holds no play list entries, so the delegate must leave both size and
// painting to its base class, even for a hovered cell.
void TestPlayListModel::otherDataGoesToBaseDelegate()
{
    QStringListModel model({QStringLiteral("plain text")});
    const PlayListDelegate delegate;
    const QStyledItemDelegate base;
    const QModelIndex index = model.index(0);
    const QStyleOptionViewItem option = cell(0, QStyle::State_MouseOver);
    QCOMPARE(delegate.sizeHint(option, index), base.sizeHint(option, index));

    QImage ours = blankImage();
    QImage theirs = blankImage();
    paintCell(delegate, ours, index, QStyle::State_MouseOver);
    paintCell(base, theirs, index, QStyle::State_MouseOver);
    QCOMPARE(ours, theirs);
    // Two empty images would also be equal, so this makes sure that something was painted.
    QVERIFY(ours != blankImage());
}

// Drawing text needs fonts and therefore a GUI application object, which this macro creates. The
// moc output is included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestPlayListModel)
#include "tst_playlistmodel.moc"
