// The play list where a person finds it: in the main window's menu, on a real X server. The
// hover band shows under the mouse there, and a clicked row is laid out for its two lines.
#include "DesktopInput.h"
#include "MainWindow.h"
#include "PlayList.h"

#include <VeVU/VideoRenderer.h>

#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include <clocale>

namespace {

bool isTinted(QRgb pixel)
{
    return qBlue(pixel) > qRed(pixel) + 15;
}

// The height of the tinted run down column x of the image, starting at or below y.
int tintedRun(const QImage &image, int x, int fromY)
{
    int y = fromY;
    while (y < image.height() && !isTinted(image.pixel(x, y)))
        ++y;
    int height = 0;
    while (y + height < image.height() && isTinted(image.pixel(x, y + height)))
        ++height;
    return height;
}

} // namespace

class TestMainWindowPlayListDesktop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hoverAndSelectionInTheMenu();
};

void TestMainWindowPlayListDesktop::hoverAndSelectionInTheMenu()
{
    std::setlocale(LC_NUMERIC, "C");
    MainWindow window;
    window.setProperty("rendererId", VeVU::VideoRendererId_Widget);
    window.resize(640, 480);
    auto *list = window.findChild<PlayList *>(QStringLiteral("playList"));
    QVERIFY(list);
    if (list->isLoading())
        QSignalSpy(list, &PlayList::loaded).wait(10000);
    list->clearItems();
    for (int i = 0; i < 5; ++i)
        list->insert(QStringLiteral("/media/clip-%1.mkv").arg(i), i);
    QVERIFY(DesktopInput::activate(&window));

    // The menu button would open the menu in a nested event loop that holds this test until
    // the menu closes: the menu opens where the button opens it, and the rest is real input.
    auto *options = window.findChild<QMenu *>(QStringLiteral("optionsMenu"));
    auto *menuButton = qobject_cast<QToolButton *>(options->parentWidget());
    QVERIFY(menuButton);
    options->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    QTRY_VERIFY(options->isVisible());
    QAction *playListEntry = nullptr;
    for (QAction *action : options->actions()) {
        if (action->text() == QLatin1String("Play list"))
            playListEntry = action;
    }
    QVERIFY(playListEntry);
    QTRY_VERIFY(QTest::qWaitForWindowExposed(options));
    const QPoint entryCentre = options->actionGeometry(playListEntry).center();
    QVERIFY(DesktopInput::moveTo(options, entryCentre - QPoint(10, 0)));
    QVERIFY(DesktopInput::click(options, entryCentre));
    QTRY_VERIFY_WITH_TIMEOUT(playListEntry->menu()->isVisible(), 5000);
    auto *view = list->findChild<QListView *>();
    QTRY_VERIFY(view->isVisible());
    QTest::qWait(200);

    const QRect row2 = view->visualRect(view->model()->index(2, 0));
    QVERIFY(DesktopInput::moveTo(view->viewport(), row2.center()));
    QTest::qWait(150);
    const int column = view->viewport()->width() - 6;
    QImage shown = DesktopInput::screenOf(view->viewport());
    QCOMPARE(tintedRun(shown, column, 0), 30);
    QVERIFY(isTinted(shown.pixel(column, row2.top() + 5)));

    // Clicked, the row stays two lines tall with the mouse gone from the rows.
    QVERIFY(DesktopInput::click(view->viewport(), row2.center() + QPoint(20, 0)));
    const QRect below = view->visualRect(view->model()->index(4, 0));
    QVERIFY(DesktopInput::moveTo(view->viewport(), below.center() + QPoint(0, 40)));
    QTest::qWait(150);
    shown = DesktopInput::screenOf(view->viewport());
    QCOMPARE(tintedRun(shown, column, 0), 30);
    QCOMPARE(view->visualRect(view->model()->index(3, 0)).top(),
             view->visualRect(view->model()->index(2, 0)).top() + 30);

    // Dragged within the menu, an entry lands where it is dropped.
    const QPoint from =
        view->viewport()->mapToGlobal(view->visualRect(view->model()->index(0, 0)).center());
    const QPoint to = view->viewport()->mapToGlobal(
        view->visualRect(view->model()->index(4, 0)).topLeft() + QPoint(40, 4));
    QVERIFY(DesktopInput::drag(from, to));
    QTRY_COMPARE(list->itemAt(3).url(), QStringLiteral("/media/clip-0.mkv"));
    QCOMPARE(list->itemAt(0).url(), QStringLiteral("/media/clip-1.mkv"));
    QCOMPARE(list->count(), 5);
    DesktopInput::key(QStringLiteral("Escape"));
    DesktopInput::key(QStringLiteral("Escape"));
}

QTEST_MAIN(TestMainWindowPlayListDesktop)
#include "tst_mainwindow_playlist_desktop.moc"
