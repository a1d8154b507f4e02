// The play list as a person sees it on a real X server: rows laid out for the height they are
// drawn with (selected, hovered, after a removal), the hover highlight, reordering by drag.
#include "DesktopInput.h"
#include "PlayList.h"

#include <QListView>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

namespace {

PlayListItem entry(int i)
{
    PlayListItem item;
    item.setUrl(QStringLiteral("/media/clip-%1.mkv").arg(i));
    item.setTitle(QStringLiteral("Clip number %1").arg(i));
    item.setDuration(5400000);
    item.setLastTime(760000);
    return item;
}

enum class Shade { Plain, Hovered, Selected };

// The tint of a pixel clear of any text, near the right end of a row.
Shade shadeOf(QRgb pixel)
{
    if (qRed(pixel) > 245 && qGreen(pixel) > 245)
        return Shade::Plain;
    return qRed(pixel) > 200 ? Shade::Hovered : Shade::Selected;
}

// The tinted bands down the column x of the screen image: {first row, height} of each.
QList<QPair<int, int>> bands(const QImage &image, int x, Shade shade)
{
    QList<QPair<int, int>> found;
    int start = -1;
    for (int y = 0; y <= image.height(); ++y) {
        const bool inside = y < image.height() && shadeOf(image.pixel(x, y)) == shade;
        if (inside && start < 0)
            start = y;
        if (!inside && start >= 0) {
            found.append({start, y - start});
            start = -1;
        }
    }
    return found;
}

// Where text lines begin: the first pixel rows with dark pixels after a blank row.
QList<int> textLineTops(const QImage &image, int fromX, int toX)
{
    QList<int> tops;
    bool previousBlank = true;
    for (int y = 0; y < image.height(); ++y) {
        bool dark = false;
        for (int x = fromX; x < toX && !dark; ++x)
            dark = qGray(image.pixel(x, y)) < 110;
        if (dark && previousBlank)
            tops.append(y);
        previousBlank = !dark;
    }
    return tops;
}

} // namespace

class TestPlayListDesktop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void selectedRowIsLaidOutTall();
    void hoverShowsAndLeavesNoGap();
    void removalLeavesNoGap();
    void dragMovesAnEntry();
    void longTitleIsCutNotScrolled();

private:
    QListView *view() const { return m_list->findChild<QListView *>(); }
    QWidget *viewport() const { return view()->viewport(); }
    QPoint rowCentre(int row) const
    {
        return view()->visualRect(view()->model()->index(row, 0)).center();
    }
    QImage screen() const
    {
        QTest::qWait(100);
        return DesktopInput::screenOf(viewport()).convertToFormat(QImage::Format_RGB32);
    }
    int bandColumn() const { return viewport()->width() - 6; }
    // Off the list; a point other than the last one, since a move to where the pointer already
    // is would wait for an event that never comes.
    bool moveAway()
    {
        m_away = !m_away;
        return DesktopInput::moveTo(
            m_list->mapToGlobal(QPoint(m_list->width() + 40, m_away ? 10 : 30)));
    }

    bool m_away = false;

    QScopedPointer<PlayList> m_list;
};

void TestPlayListDesktop::init()
{
    m_list.reset(new PlayList);
    for (int i = 0; i < 6; ++i)
        m_list->insertItemAt(entry(i), i);
    m_list->resize(360, 300);
    QVERIFY(DesktopInput::activate(m_list.data()));
    // The mouse starts away from the rows.
    QVERIFY(moveAway());
}

void TestPlayListDesktop::cleanup()
{
    m_list.reset();
}

// A clicked row is drawn 30 px tall with its time line, and the row below starts below it.
void TestPlayListDesktop::selectedRowIsLaidOutTall()
{
    QVERIFY(DesktopInput::click(viewport(), rowCentre(1)));
    QVERIFY(moveAway());
    const QImage image = screen();
    if (!qEnvironmentVariableIsEmpty("PLAYLIST_SHOT"))
        image.save(qEnvironmentVariable("PLAYLIST_SHOT"));
    const QList<QPair<int, int>> selected = bands(image, bandColumn(), Shade::Selected);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().second, 30);
    // Row 0 above the band; rows 2 to 5 all below it (a row laid out one line tall would put
    // the next title inside the band, under the time line), the first right below.
    const int bandStart = selected.first().first;
    const int bandEnd = bandStart + selected.first().second;
    const QList<int> tops = textLineTops(image, 4, 120);
    QCOMPARE(std::count_if(tops.begin(), tops.end(), [&](int top) { return top < bandStart; }), 1L);
    QList<int> below;
    std::copy_if(tops.begin(), tops.end(), std::back_inserter(below),
                 [&](int top) { return top >= bandEnd; });
    QCOMPARE(below.size(), 4);
    QVERIFY2(below.first() - bandEnd < 8, qPrintable(QString::number(below.first() - bandEnd)));
}

// The row under the mouse shows the hover band; moved away, it is back to one line and the
// rows below close up.
void TestPlayListDesktop::hoverShowsAndLeavesNoGap()
{
    const QList<int> before = textLineTops(screen(), 4, 120);
    QVERIFY(DesktopInput::moveTo(viewport(), rowCentre(3)));
    QTRY_COMPARE(bands(screen(), bandColumn(), Shade::Hovered).size(), 1);
    QCOMPARE(bands(screen(), bandColumn(), Shade::Hovered).first().second, 30);
    QVERIFY(moveAway());
    QTRY_VERIFY(bands(screen(), bandColumn(), Shade::Hovered).isEmpty());
    QCOMPARE(textLineTops(screen(), 4, 120), before);
}

// Removing the selected row leaves every row one line tall, evenly spaced.
void TestPlayListDesktop::removalLeavesNoGap()
{
    QVERIFY(DesktopInput::click(viewport(), rowCentre(2)));
    QToolButton *remove = nullptr;
    for (QToolButton *button : m_list->findChildren<QToolButton *>()) {
        if (button->text() == QLatin1String("-"))
            remove = button;
    }
    QVERIFY(remove);
    QVERIFY(DesktopInput::click(remove));
    QVERIFY(moveAway());
    QCOMPARE(m_list->count(), 5);
    const QImage image = screen();
    QVERIFY(bands(image, bandColumn(), Shade::Selected).isEmpty());
    const QList<int> tops = textLineTops(image, 4, 120);
    QCOMPARE(tops.size(), 5);
    for (int i = 1; i < tops.size(); ++i)
        QCOMPARE(tops.at(i) - tops.at(i - 1), 20);
}

// Pressing on an entry and dragging it down puts it where it is dropped.
void TestPlayListDesktop::dragMovesAnEntry()
{
    const QPoint from = viewport()->mapToGlobal(rowCentre(0));
    const QPoint to = viewport()->mapToGlobal(
        view()->visualRect(view()->model()->index(3, 0)).topLeft() + QPoint(40, 4));
    QVERIFY(DesktopInput::drag(from, to));
    QTRY_COMPARE(m_list->itemAt(2).url(), entry(0).url());
    QCOMPARE(m_list->itemAt(0).url(), entry(1).url());
    QCOMPARE(m_list->itemAt(3).url(), entry(3).url());
    QCOMPARE(m_list->count(), 6);
}

// A title wider than the list is cut short with an ellipsis; nothing scrolls sideways.
void TestPlayListDesktop::longTitleIsCutNotScrolled()
{
    PlayListItem item = entry(9);
    item.setTitle(QStringLiteral("A very long title ") + QString(200, QLatin1Char('x')) + "end");
    m_list->insertItemAt(item, 0);
    QTest::qWait(100);
    QVERIFY(!view()->horizontalScrollBar()->isVisible());
    QCOMPARE(view()->horizontalScrollBar()->maximum(), 0);
    const QImage image = screen();
    // The title's text stops short of the row's right end.
    const QRect row = view()->visualRect(view()->model()->index(0, 0));
    bool darkAtTheEnd = false;
    for (int x = row.right() - 3; x <= row.right(); ++x) {
        for (int y = row.top(); y < row.top() + 16; ++y)
            darkAtTheEnd = darkAtTheEnd || qGray(image.pixel(x, y)) < 110;
    }
    QVERIFY(!darkAtTheEnd);
}

QTEST_MAIN(TestPlayListDesktop)
#include "tst_playlist_desktop.moc"
