/*
 * Drives a complete player window as a user would, through menus, buttons, keys, wheel and mouse,
 * and checks the outcome in its child widgets, in the engine's state and in grabbed pixels. One
 * ffmpeg-made clip serves the whole run, while the window is built before a test row and destroyed
 * after it. A test sets Config values or window options, calls startWindow, which waits for the
 * player to exist, and then usually startPlaying. The Config singleton and the temporary directory
 * outlive the window, so several tests put their settings back at the end. Playback runs
 * asynchronously, hence the many waiting checks and the signal spies created before the action
 * they watch.
 */
#include "Config.h"
#include "DecoderConfigPage.h"
#include "MainWindow.h"
#include "OSDFilter.h"
#include "PlayList.h"
#include "Slider.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/VideoPreviewWidget.h>
#include <VeVU/VideoRenderer.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <clocale>
#include <memory>

namespace {

// Upper limit for one wait. The QTRY macros return as soon as their condition holds, so the full
// 15 seconds pass only when a check is about to fail.
constexpr int kWaitMs = 15000;

// Makes a clip with the ffmpeg tool from lavfi sources; the extra arguments follow the inputs.
bool makeClip(const QStringList &arguments, const QString &path)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    // -nostdin keeps ffmpeg from reading the terminal and -y makes it overwrite instead of asking;
    // either question would hang the test run.
    process.start(ffmpeg, QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"),
                                      QStringLiteral("-loglevel"), QStringLiteral("error")}
                              + arguments + QStringList{path});
    // waitForFinished also returns false when the process could not start, so the exit code is
    // looked at only after a real end.
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// Closes every message box that shows up while it lives and remembers their titles and texts.
class BoxCloser : public QObject
{
public:
    // A modal box runs its own event loop inside the call that opened it. The timer keeps firing
    // in that loop, so the box gets closed and a test blocked in play() or trigger() can go on.
    BoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                // A closed box can stay among the top-level widgets until it is deleted; the
                // visibility check keeps it from being recorded twice.
                if (!box || !box->isVisible())
                    continue;
                // Title and text are read before the click, because the click ends the box and its
                // owner may destroy it. The box has to have an OK button.
                titles.append(box->windowTitle());
                texts.append(box->text());
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start(20);
    }
    QStringList titles;
    QStringList texts;

private:
    QTimer m_timer;
};

// Compares the whole text exactly and returns the first match. A null result means the menu has no
// such entry, which the test for hidden renderers relies on.
QAction *findEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Looks the title up among the direct entries of the options menu. The result is null both for an
// unknown title and for an entry that opens no submenu.
QMenu *subMenu(QWidget *window, const QString &title)
{
    QAction *entry = findEntry(window->findChild<QMenu *>(QStringLiteral("optionsMenu")), title);
    return entry ? entry->menu() : nullptr;
}

// Returns the texts in menu order. Comparing the result with a one-element list proves two things
// at once: that entry is checked and no other is.
QStringList checkedEntries(QMenu *menu)
{
    QStringList checked;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            checked.append(action->text());
    }
    return checked;
}

// The margins leave room for the lossy codec and the YUV to RGB conversion, which seldom give back
// exactly 0, 0, 255.
bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

// Needs all three channels high, so the clip's blue does not count: its blue channel passes but
// red and green fail.
bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

} // namespace

// The main window on the offscreen platform with the QPainter renderer and the real engine.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase once and init and cleanup around each data row. A slot ending in
    // _data fills the table for the test of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void pendingPlayStartsOnceThePlayerExists();
    void titleOfPlayedName_data();
    void titleOfPlayedName();
    void invalidFileShowsStatusAndErrorBox();
    void bufferingTitle();
    void menusKeepOneEntryChecked();
    void unavailableRendererKeepsTheCurrentOne();
    void repeatResetsControlsAfterTheLastLoop();
    void wheelZoomsAndCtrlDragPans();
    void seekPreviewAppearsAboveTheSlider();
    void commandLineDecodersAreForThisRunOnly();
    void storedBadFilterGivesOneMessageAndPlays_data();
    void storedBadFilterGivesOneMessageAndPlays();
    void captureKeyWritesIntoTheCaptureDir_data();
    void captureKeyWritesIntoTheCaptureDir();
    void keysTypedIntoTheWindowReachTheVideo();
    void osdTextIsDrawnOverTheVideo();
    void resumeStartsWhereThePlaybackStopped_data();
    void resumeStartsWhereThePlaybackStopped();
    void listPlaysOn_data();
    void listPlaysOn();
    void nextAndPreviousGoThroughTheList();
    void historyKeepsOnlyMediaThatStarted();

private:
    // These helpers are private methods and not slots, so Qt Test does not run them as tests.
    PlayList *emptyPlayList();
    QString shortClip(const QString &name);
    void startWindow();
    void startPlaying(const QString &file);
    // Looked up afresh at each call, since the window creates its player late; the result is null
    // until then.
    VeVU::AVPlayer *player() const { return m_window->findChild<VeVU::AVPlayer *>(); }
    // Needs an existing player. The cast gives null if the player's renderer is not a
    // VideoRenderer.
    VeVU::VideoRenderer *renderer() const
    {
        return dynamic_cast<VeVU::VideoRenderer *>(player()->renderer());
    }
    Slider *timeSlider() const
    {
        return m_window->findChild<Slider *>(QStringLiteral("timeSlider"));
    }

    // Holds the generated clips and the broken files, and deletes them when the test object goes.
    QTemporaryDir m_dir;
    QString m_clip;
    // Held by pointer so that init can build a new window and cleanup can destroy it between rows.
    std::unique_ptr<MainWindow> m_window;
};

// With resuming off the stored time must stay 0; with it on it must be the 500 ms the test seeks
// to.
void tst_MainWindow::resumeStartsWhereThePlaybackStopped_data()
{
    QTest::addColumn<bool>("resume");
    QTest::addColumn<qint64>("expectedLastTime");
    QTest::newRow("off") << false << qint64(0);
    QTest::newRow("on") << true << qint64(500);
}

// Pauses, seeks to 500 ms and stops, then reads the time kept in the history. A second play of the
// same clip shows where playback begins.
void tst_MainWindow::resumeStartsWhereThePlaybackStopped()
{
    QFETCH(bool, resume);
    QFETCH(qint64, expectedLastTime);
    Config::instance().setResumePlayback(resume);
    startWindow();
    startPlaying(m_clip);
    // Paused first, so that the position stays at the seek target until stop() and the stored time
    // can be predicted.
    player()->pause(true);
    QTRY_VERIFY(player()->isPaused());
    // Created before the seek, so that a quick seekFinished is not missed.
    QSignalSpy seeked(player(), &VeVU::AVPlayer::seekFinished);
    player()->seek(500);
    QTRY_VERIFY_WITH_TIMEOUT(!seeked.isEmpty(), kWaitMs);
    player()->stop();

    auto *history = m_window->findChild<PlayList *>(QStringLiteral("history"));
    QCOMPARE(history->itemAt(0).url(), m_clip);
    // 80 ms is two frames of the 25 fps clip, at 40 ms each, as a seek may land on a neighbouring
    // frame.
    QVERIFY2(qAbs(history->itemAt(0).lastTime() - expectedLastTime) <= 80,
             qPrintable(QString::number(history->itemAt(0).lastTime())));

    // Played again, the entry keeps its resume point and the playback starts there.
    QSignalSpy started(player(), &VeVU::AVPlayer::started);
    m_window->play(m_clip);
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), kWaitMs);
    // Starting from the resume point must not clear it from the entry.
    QVERIFY(qAbs(history->itemAt(0).lastTime() - expectedLastTime) <= 80);
    player()->pause(true);
    QTRY_VERIFY(player()->isPaused());
    // The tolerance is wider here because the clip runs on between the started signal and the
    // pause.
    QVERIFY2(qAbs(player()->position() - expectedLastTime) <= 200,
             qPrintable(QString::number(player()->position())));
    // The resume point served that start only.
    QCOMPARE(player()->startPosition(), qint64(0));
    // Config is shared by the whole run, so later tests would otherwise resume as well.
    Config::instance().setResumePlayback(false);
}

// Makes the clip on first use and reuses it afterwards. At 25 fps, 0.6 s gives 15 frames, short
// enough to wait for the end of several entries.
QString tst_MainWindow::shortClip(const QString &name)
{
    const QString path = m_dir.filePath(name);
    if (!QFile::exists(path))
        makeClip({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("color=c=red:s=64x48:r=25:d=0.6"), QStringLiteral("-c:v"),
                  QStringLiteral("mpeg4")},
                 path);
    return path;
}

// Returns the window's play list with no entries, whatever it had loaded before. Needs a window
// whose playList child exists.
PlayList *tst_MainWindow::emptyPlayList()
{
    auto *list = m_window->findChild<PlayList *>(QStringLiteral("playList"));
    // Clearing during a load would be undone when the loaded entries arrive, so the load is waited
    // for first.
    if (list->isLoading())
        QSignalSpy(list, &PlayList::loaded).wait(kWaitMs);
    list->clearItems();
    return list;
}

void tst_MainWindow::listPlaysOn_data()
{
    QTest::addColumn<bool>("repeatAll");
    QTest::newRow("the last entry ends the playback") << false;
    QTest::newRow("repeat all starts the first again") << true;
}

// At the end of an entry the next one plays; after the last one the playback ends, unless the
// list repeats. The entry playing carries the mark and gets its duration.
void tst_MainWindow::listPlaysOn()
{
    QFETCH(bool, repeatAll);
    const QString first = shortClip(QStringLiteral("first.mkv"));
    const QString second = shortClip(QStringLiteral("second.mkv"));
    startWindow();
    PlayList *list = emptyPlayList();
    // Set in both rows, so the outcome does not depend on the state the action starts with.
    m_window->findChild<QAction *>(QStringLiteral("repeatAll"))->setChecked(repeatAll);
    QStringList played;
    // Notes the file at the moment playback starts, which gives the real order of starts,
    // including ones nobody asked for.
    connect(player(), &VeVU::AVPlayer::started, this,
            [this, &played] { played.append(player()->file()); });
    m_window->openFiles({first, second});
    // Accepts more than two starts, since with repeat on the third can follow before the check
    // runs. For the same reason the next line compares just the first two.
    QTRY_VERIFY_WITH_TIMEOUT(played.size() >= 2, kWaitMs);
    QCOMPARE(played.mid(0, 2), (QStringList{first, second}));
    // The clip lasts about 600 ms, so a value over 400 shows that the duration was filled in,
    // without depending on the exact length.
    QVERIFY(list->itemAt(0).duration() > 400);
    if (repeatAll) {
        QTRY_VERIFY_WITH_TIMEOUT(played.size() >= 3, kWaitMs);
        QCOMPARE(played.at(2), first);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!player()->isPlaying(), kWaitMs);
        // A check that nothing starts needs a fixed wait; half a second gives a wrong third start
        // time to show up.
        QTest::qWait(500);
        QCOMPARE(played.size(), 2);
        QVERIFY(list->itemAt(1).duration() > 400);
    }
    // A repeating list would go on by itself, so playback is ended before the action is reset.
    player()->stop();
    m_window->findChild<QAction *>(QStringLiteral("repeatAll"))->setChecked(false);
}

// Tells whether the area holds a clearly green pixel and stops at the first. For example, (30,
// 120, 50) passes, while white fails on red and the clips' red fails on green. The bounds are
// inclusive, as QRect::bottom() is the last row.
bool hasMarkColour(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.green() > 90 && pixel.red() < 40 && pixel.blue() < 70)
                return true;
        }
    }
    return false;
}

// Walks a three-entry list with the buttons, first without and then with repeating, and looks for
// the playing mark in between.
void tst_MainWindow::nextAndPreviousGoThroughTheList()
{
    const QStringList files{shortClip(QStringLiteral("first.mkv")),
                            shortClip(QStringLiteral("second.mkv")), m_clip};
    startWindow();
    PlayList *list = emptyPlayList();
    // Inserting at the current count appends, which keeps the rows in the order of files.
    for (const QString &file : files)
        list->insert(file, list->count());
    auto *next = m_window->findChild<QToolButton *>(QStringLiteral("nextButton"));
    auto *previous = m_window->findChild<QToolButton *>(QStringLiteral("previousButton"));
    QVERIFY(next && previous);
    // Starts in the middle, so that there is a neighbour on both sides. The file is named by path,
    // and the next button has to continue from its row.
    startPlaying(files.at(1));
    next->click();
    // The file name changes before playback has begun, so the two are waited for separately.
    QTRY_COMPARE_WITH_TIMEOUT(player()->file(), files.at(2), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), kWaitMs);
    // The last entry has no next one.
    next->click();
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a wrong
    // switch time to show.
    QTest::qWait(300);
    QCOMPARE(player()->file(), files.at(2));
    previous->click();
    QTRY_COMPARE_WITH_TIMEOUT(player()->file(), files.at(1), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && timeSlider()->isEnabled(), kWaitMs);

    // The playing entry is marked, the others not.
    auto *view = list->findChild<QListView *>();
    // As the play list menu shows it.
    list->resize(360, 200);
    // Rendering the list once applies its pending layout, so the view inside has its final size
    // before its items are placed.
    list->grab();
    // Lays the items out now and not in a later pass of the event loop, so that visualRect and the
    // grabbed image agree.
    view->doItemsLayout();
    const QImage shown = view->viewport()->grab().toImage();
    // The left 16 pixels of a row, where the mark is expected. visualRect uses viewport
    // coordinates, the same as those of the grabbed image.
    auto markArea = [view](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        return QRect(rect.left(), rect.top(), 16, rect.height());
    };
    // Row 1 plays here because the previous button has just gone back from row 2.
    QVERIFY(hasMarkColour(shown, markArea(1)));
    QVERIFY(!hasMarkColour(shown, markArea(0)));
    QVERIFY(!hasMarkColour(shown, markArea(2)));

    // A list that repeats goes round: before the first entry comes the last.
    m_window->findChild<QAction *>(QStringLiteral("repeatAll"))->setChecked(true);
    // First an ordinary step from row 1 to row 0; the click after it wraps from row 0 to row 2.
    previous->click();
    QTRY_COMPARE_WITH_TIMEOUT(player()->file(), files.at(0), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && timeSlider()->isEnabled(), kWaitMs);
    previous->click();
    QTRY_COMPARE_WITH_TIMEOUT(player()->file(), files.at(2), kWaitMs);
    m_window->findChild<QAction *>(QStringLiteral("repeatAll"))->setChecked(false);
    player()->stop();
}

// Files that never started (missing, random bytes) stay out of the history.
void tst_MainWindow::historyKeepsOnlyMediaThatStarted()
{
    const QString garbage = m_dir.filePath(QStringLiteral("random.mkv"));
    QFile file(garbage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Writes the same bytes at each run. The product wraps at 32 bits and is written as hex text:
    // i = 1 gives 9e3779b1 and i = 2 gives 3c6ef362.
    for (int i = 0; i < 1024; ++i)
        file.write(QByteArray::number(quint32(i * 2654435761u), 16));
    // Closing flushes the buffered data, so the player sees the full file.
    file.close();
    startWindow();
    auto *history = m_window->findChild<PlayList *>(QStringLiteral("history"));
    BoxCloser closer;
    for (const QString &never : {m_dir.filePath(QStringLiteral("missing.mkv")), garbage}) {
        // The closer keeps the boxes of the earlier file too, so the wait is for the count to grow
        // beyond what it was before this play.
        const int errors = closer.titles.size();
        m_window->play(never);
        QTRY_VERIFY_WITH_TIMEOUT(closer.titles.size() > errors, kWaitMs);
        QCOMPARE(history->rowOf(never), -1);
    }
    // Shows that the history does record in this same window, so the -1 results above mean
    // something.
    startPlaying(m_clip);
    QCOMPARE(history->itemAt(0).url(), m_clip);
}

void tst_MainWindow::initTestCase()
{
    // The QApplication constructor takes the locale from the environment on Unix, and a decimal
    // comma would upset number parsing in C libraries. This runs after the application was built,
    // so it has the last word.
    std::setlocale(LC_NUMERIC, "C");
    QVERIFY(m_dir.isValid());
    // Each input is mapped explicitly, because ffmpeg by default would keep just one audio stream.
    // If the clip cannot be made, the check fails and Qt Test runs none of the tests.
    m_clip = m_dir.filePath(QStringLiteral("blue.mkv"));
    // Two seconds of blue with two audio tracks.
    QVERIFY(makeClip({QStringLiteral("-f"),       QStringLiteral("lavfi"),
                      QStringLiteral("-i"),       QStringLiteral("color=c=blue:s=320x240:r=25:d=2"),
                      QStringLiteral("-f"),       QStringLiteral("lavfi"),
                      QStringLiteral("-i"),       QStringLiteral("sine=f=440:d=2"),
                      QStringLiteral("-f"),       QStringLiteral("lavfi"),
                      QStringLiteral("-i"),       QStringLiteral("sine=f=880:d=2"),
                      QStringLiteral("-map"),     QStringLiteral("0"),
                      QStringLiteral("-map"),     QStringLiteral("1"),
                      QStringLiteral("-map"),     QStringLiteral("2"),
                      QStringLiteral("-c:v"),     QStringLiteral("mpeg4"),
                      QStringLiteral("-c:a"),     QStringLiteral("aac"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                     m_clip));
}

// Sets up the window without showing it. Both options are given before the player exists, so a
// test can still add its own before startWindow.
void tst_MainWindow::init()
{
    m_window = std::make_unique<MainWindow>();
    m_window->setProperty("rendererId", VeVU::VideoRendererId_Widget);
    m_window->setAudioBackends({QStringLiteral("null")});
}

// Runs after a failed test too, so a window left in the middle of playback does not reach the next
// row.
void tst_MainWindow::cleanup()
{
    m_window.reset();
}

// Shows the window at a fixed size, which keeps mouse positions and grabs repeatable. The player
// appears some time after the window is exposed, so it is waited for before a test may use it.
void tst_MainWindow::startWindow()
{
    m_window->resize(480, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(player());
}

// Waits for the slider as well as the engine, because the window enables its controls in response
// to the start, which may come after isPlaying() turns true. Needs startWindow to have run.
void tst_MainWindow::startPlaying(const QString &file)
{
    m_window->play(file);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && timeSlider()->isEnabled(), kWaitMs);
}

void tst_MainWindow::pendingPlayStartsOnceThePlayerExists()
{
    // Only the last request made before the player exists is played.
    m_window->play(m_dir.filePath(QStringLiteral("never-played.mkv")));
    m_window->play(m_clip);
    // Confirms that both requests really came too early, otherwise the test would prove nothing.
    QVERIFY(!player());
    startWindow();
    QTRY_VERIFY_WITH_TIMEOUT(timeSlider()->isEnabled(), kWaitMs);

    // Compares just the end, as the window may put a status word before the name.
    QVERIFY(m_window->windowTitle().endsWith(QLatin1String("blue.mkv")));
    QCOMPARE(timeSlider()->minimum(), 0);
    // The slider counts milliseconds, so the two-second clip gives about 2000. The margin allows
    // for audio tracks that do not end exactly with the picture.
    QVERIFY2(qAbs(timeSlider()->maximum() - 2000) <= 100,
             qPrintable(QString::number(timeSlider()->maximum())));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("durationLabel"))->text(),
             QStringLiteral("00:00:02"));
    auto *history = m_window->findChild<PlayList *>(QStringLiteral("history"));
    QCOMPARE(history->itemAt(0).url(), m_clip);
    QCOMPARE(history->itemAt(0).title(), QStringLiteral("blue.mkv"));
    QVERIFY(qAbs(history->itemAt(0).duration() - 2000) <= 100);
    // The request that was replaced must not have left an entry below the played one.
    QVERIFY(history->itemAt(1).url() != m_dir.filePath(QStringLiteral("never-played.mkv")));

    // Playing it again keeps one history entry, at the top.
    startPlaying(m_clip);
    QCOMPARE(history->itemAt(0).url(), m_clip);
    QVERIFY(history->itemAt(1).url() != m_clip);
}

// @clip is a placeholder for the generated clip's path. Local names are shortened to the file
// name, a network address is shown whole.
void tst_MainWindow::titleOfPlayedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("local path") << QStringLiteral("@clip") << QStringLiteral("blue.mkv");
    QTest::newRow("file url") << QStringLiteral("file://@clip") << QStringLiteral("blue.mkv");
    QTest::newRow("network url") << QStringLiteral("http://127.0.0.1:9/a/b.mkv")
                                 << QStringLiteral("http://127.0.0.1:9/a/b.mkv");
}

void tst_MainWindow::titleOfPlayedName()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    name.replace(QLatin1String("@clip"), m_clip);
    startWindow();
    BoxCloser closer; // the unreachable address reports an error
    QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
    m_window->play(name);
    // No wait here: the title has to change within play() itself. The first change is the bare
    // title, and status words may come later.
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.first().first().toString(), title);
    // The space makes sure that a status word, and not part of a longer name, comes before the
    // title.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->windowTitle().endsWith(QLatin1Char(' ') + title)
                                 || m_window->windowTitle() == title,
                             kWaitMs);
}

void tst_MainWindow::invalidFileShowsStatusAndErrorBox()
{
    const QString bad = m_dir.filePath(QStringLiteral("bad.mkv"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A run of equal bytes has no container header, so the file exists and can be opened but holds
    // no media.
    file.write(QByteArray(4096, 'x'));
    file.close();

    startWindow();
    BoxCloser closer;
    m_window->play(bad);
    // The text has to match the window's own literal character by character, so the two must be
    // changed together.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), QStringLiteral("Invalid meida bad.mkv"),
                              kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!closer.titles.isEmpty(), kWaitMs);
    QCOMPARE(closer.titles.first(), QStringLiteral("Player error"));
    QVERIFY(!closer.texts.first().isEmpty());
    // The window has not played anything before, so the slider must still be in its disabled
    // starting state.
    QVERIFY(!timeSlider()->isEnabled());
}

// A local file reports a full buffer all along: the title keeps saying what plays (only a
// stream that waits for data shows its buffering progress).
void tst_MainWindow::bufferingTitle()
{
    startWindow();
    startPlaying(m_clip);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), QStringLiteral("Buffered blue.mkv"),
                              kWaitMs);
    // One value in the middle and one at the end; neither may replace the title of a local file.
    for (qreal fraction : {0.4235, 1.0}) {
        // Calls the slot by name, so it need not be public. invokeMethod returns false if the name
        // or the argument type no longer fits, which fails the test.
        QVERIFY(
            QMetaObject::invokeMethod(m_window.get(), "onBufferProgress", Q_ARG(qreal, fraction)));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Buffered blue.mkv"));
    }
}

// Triggers entries of four option menus, also ones already checked, and compares the check marks
// with the state of the renderer and the player.
void tst_MainWindow::menusKeepOneEntryChecked()
{
    startWindow();
    startPlaying(m_clip);
    player()->pause(true);

    QMenu *aspect = subMenu(m_window.get(), QStringLiteral("Aspect ratio"));
    QCOMPARE(checkedEntries(aspect), QStringList{QStringLiteral("Video")});
    // A checkable action normally toggles when triggered, so choosing the current entry again
    // could leave the menu with nothing checked.
    findEntry(aspect, QStringLiteral("Video"))->trigger();
    QCOMPARE(checkedEntries(aspect), QStringList{QStringLiteral("Video")});
    findEntry(aspect, QStringLiteral("4:3"))->trigger();
    QCOMPARE(checkedEntries(aspect), QStringList{QStringLiteral("4:3")});
    QCOMPARE(renderer()->outAspectRatioMode(), VeVU::VideoOutput::CustomAspectRatio);
    QCOMPARE(renderer()->outAspectRatio(), 4.0 / 3.0);
    findEntry(aspect, QStringLiteral("Window"))->trigger();
    QCOMPARE(checkedEntries(aspect), QStringList{QStringLiteral("Window")});
    QCOMPARE(renderer()->outAspectRatioMode(), VeVU::VideoOutput::RendererAspectRatio);

    // The media's two audio streams follow the "External" entry.
    QMenu *tracks = subMenu(m_window.get(), QStringLiteral("Audio track"));
    QStringList texts;
    for (QAction *action : tracks->actions())
        texts.append(action->text());
    QCOMPARE(texts,
             (QStringList{QStringLiteral("External"), QStringLiteral("0"), QStringLiteral("1")}));
    QCOMPARE(checkedEntries(tracks), QStringList{QStringLiteral("0")});
    findEntry(tracks, QStringLiteral("0"))->trigger();
    QCOMPARE(checkedEntries(tracks), QStringList{QStringLiteral("0")});
    findEntry(tracks, QStringLiteral("1"))->trigger();
    QCOMPARE(checkedEntries(tracks), QStringList{QStringLiteral("1")});
    // The track changes in the engine after the menu has, so this is waited for while the check
    // mark is compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(player()->currentAudioStream(), 1, kWaitMs);

    QMenu *channels = subMenu(m_window.get(), QStringLiteral("Channel"));
    QCOMPARE(checkedEntries(channels), QStringList{QStringLiteral("As input")});
    findEntry(channels, QStringLiteral("Stereo"))->trigger();
    QCOMPARE(checkedEntries(channels), QStringList{QStringLiteral("Stereo")});
    QCOMPARE(player()->audio()->audioFormat().channelLayout(),
             VeVU::AudioFormat::ChannelLayout_Stereo);
    findEntry(channels, QStringLiteral("Stereo"))->trigger();
    QCOMPARE(checkedEntries(channels), QStringList{QStringLiteral("Stereo")});

    QMenu *renderers = subMenu(m_window.get(), QStringLiteral("Renderer"));
    const QString current = QString::fromLatin1(VeVU::VideoRenderer::name(renderer()->id()));
    QCOMPARE(checkedEntries(renderers), QStringList{current});
    VeVU::VideoRenderer *before = renderer();
    findEntry(renderers, current)->trigger();
    QCOMPARE(checkedEntries(renderers), QStringList{current});
    // The same pointer shows that choosing the current renderer does not replace it with a new
    // one.
    QCOMPARE(renderer(), before);
    for (VeVU::VideoRendererId hidden :
         {VeVU::VideoRendererId_OpenGLWindow, VeVU::VideoRendererId_GraphicsItem})
        QVERIFY(!findEntry(renderers, QString::fromLatin1(VeVU::VideoRenderer::name(hidden))));
}

void tst_MainWindow::unavailableRendererKeepsTheCurrentOne()
{
    startWindow();
    VeVU::VideoRenderer *before = renderer();
    QVERIFY(before);
    QMenu *renderers = subMenu(m_window.get(), QStringLiteral("Renderer"));
    // Needed before the trigger, which does not return while the modal box is open. The box has
    // therefore been recorded by the time the next lines compare.
    BoxCloser closer;
    findEntry(renderers, QString::fromLatin1(VeVU::VideoRenderer::name(VeVU::VideoRendererId_XV)))
        ->trigger();
    QCOMPARE(closer.titles, QStringList{QStringLiteral("VeVU")});
    // The offscreen platform has no X11 display: the box says so.
    QCOMPARE(closer.texts, QStringList{QStringLiteral("not availabe on your platform!\nXVideo: it "
                                                      "draws on an X11 display, and this session "
                                                      "has none.")});
    // Neither the renderer nor the check mark may move to the refused choice.
    QCOMPARE(renderer(), before);
    QCOMPARE(checkedEntries(renderers),
             QStringList{QString::fromLatin1(VeVU::VideoRenderer::name(before->id()))});
}

// Plays a one-second section with a repeat count of 2 and records the state of the controls at
// each stop.
void tst_MainWindow::repeatResetsControlsAfterTheLastLoop()
{
    startWindow();
    QMenu *repeat = subMenu(m_window.get(), QStringLiteral("Repeat"));
    QAction *enable = findEntry(repeat, QStringLiteral("Enable"));
    auto *from = m_window->findChild<QTimeEdit *>(QStringLiteral("repeatFrom"));
    QVERIFY(!from->isEnabled());
    enable->trigger();
    QVERIFY(from->isEnabled());
    m_window->findChild<QSpinBox *>(QStringLiteral("repeatCount"))->setValue(2);

    // At every stop: whether the controls were still live and repetition still on.
    QList<QPair<bool, bool>> stops;
    // Qt calls slots in the order they were connected, so what the window did in an earlier
    // connected handler is already visible here.
    QObject::connect(player(), &VeVU::AVPlayer::stopped, this, [&] {
        stops.append({timeSlider()->isEnabled(), enable->isChecked()});
    });
    m_window->play(m_clip);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), kWaitMs);
    // Loop over the first second only.
    m_window->findChild<QTimeEdit *>(QStringLiteral("repeatTo"))->setTime(QTime(0, 0, 1));
    // The time edit takes effect during playback: one second becomes a stop position of 1000 ms.
    QCOMPARE(player()->stopPosition(), 1000);
    // A count of 2 means the first pass plus two repeats, thus three stops. The limit is three
    // times the usual one for that reason.
    QTRY_COMPARE_WITH_TIMEOUT(stops.size(), 3, 3 * kWaitMs);
    QCOMPARE(stops.at(0), qMakePair(true, true));
    QCOMPARE(stops.at(1), qMakePair(true, true));
    // After the last pass the slider is disabled and repetition is switched off; the two stops
    // before it must leave both alone.
    QCOMPARE(stops.at(2), qMakePair(false, false));
    QVERIFY(!from->isEnabled());
    QCOMPARE(player()->repeat(), 0);
}

void tst_MainWindow::wheelZoomsAndCtrlDragPans()
{
    startWindow();
    startPlaying(m_clip);
    player()->pause(true);
    // Mapping between widget and frame needs the size of a decoded frame, so the first one is
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(renderer()->videoFrameSize() == QSize(320, 240), kWaitMs);
    QWidget *video = renderer()->widget();
    // The pointer position in window coordinates, since the events go to the window. framePoint
    // below is the same spot in the frame, which zooming must keep in place.
    const QPointF centre = video->mapTo(m_window.get(), video->rect().center());
    const QPointF framePoint = renderer()->mapToFrame(video->rect().center());
    auto wheel = [&](QPoint pixelDelta, QPoint angleDelta) {
        QWheelEvent event(centre, m_window->mapToGlobal(centre.toPoint()), pixelDelta, angleDelta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_window.get(), &event);
    };
    // The zoom is one value for the process: start from the whole frame.
    for (int i = 0; i < 20; ++i)
        wheel(QPoint(), QPoint(0, -120));

    // One wheel notch is an angle delta of 120, or 15 degrees, and gives a factor of 1 + 15 * 3.14
    // / 180, about 1.2617. A notch back multiplies by 2 - 1.2617, about 0.7383.
    const qreal notch = 1.0 + 15 * 3.14 / 180;
    struct Step {
        QPoint pixelDelta;
        QPoint angleDelta;
        qreal zoom;
    };
    // The expected zooms are about 1.262, 1.592, 2.388, 1.763 and 1. In the third step the pixel
    // delta of 50 gives 1.5 and the angle is ignored. In the last, -90 gives a factor of 0.1, and
    // the result of about 0.18 is held at 1.
    const Step steps[] = {{{}, {0, 120}, notch},
                          {{}, {0, 120}, notch * notch},
                          {{0, 50}, {0, 120}, notch * notch * 1.5},
                          {{}, {0, -120}, notch * notch * 1.5 * (2 - notch)},
                          {{0, -90}, {}, 1.0}};
    for (const Step &step : steps) {
        wheel(step.pixelDelta, step.angleDelta);
        const QRectF roi = renderer()->regionOfInterest();
        // At the first step the region is 320 / 1.2617, about 253.6 pixels wide.
        QVERIFY2(qAbs(roi.width() - 320 / step.zoom) < 0.01,
                 qPrintable(QString::number(roi.width())));
        QVERIFY(qAbs(roi.height() - 240 / step.zoom) < 0.01);
        // Keeps the frame point under the pointer: with x = 160 and zoom 1.2617 the left edge is
        // 160 - 126.8 = 33.2.
        QVERIFY(qAbs(roi.left() - (framePoint.x() - framePoint.x() / step.zoom)) < 0.01);
        QVERIFY(qAbs(roi.top() - (framePoint.y() - framePoint.y() / step.zoom)) < 0.01);
    }

    // Zoom in once, then drag with Ctrl held: the picture follows the mouse (the frame point
    // under the press stays under the pointer) and the region keeps its size.
    wheel(QPoint(), QPoint(0, 120));
    const QSizeF zoomed = renderer()->regionOfInterest().size();
    // Turns window coordinates into those of the video widget, which mapToFrame expects.
    const QPoint offset = video->mapTo(m_window.get(), QPoint(0, 0));
    auto mouse = [&](QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers) {
        // A move names no button as its cause but reports the left one as held, as Qt does for a
        // real drag.
        QMouseEvent event(type, at, at, m_window->mapToGlobal(at.toPoint()),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(m_window.get(), &event);
    };
    // Taken before the press, as the drag changes the mapping.
    const QPointF grabbed = renderer()->mapToFrame(QPointF(100, 100) - offset);
    mouse(QEvent::MouseButtonPress, QPointF(100, 100), Qt::ControlModifier);
    mouse(QEvent::MouseMove, QPointF(110, 104), Qt::ControlModifier);
    mouse(QEvent::MouseMove, QPointF(120, 110), Qt::ControlModifier);
    const QPointF underPointer = renderer()->mapToFrame(QPointF(120, 110) - offset);
    // Half a frame pixel allows for rounding on the way between widget and frame.
    QVERIFY2(QLineF(grabbed, underPointer).length() < 0.5,
             qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                            .arg(grabbed.x())
                            .arg(grabbed.y())
                            .arg(underPointer.x())
                            .arg(underPointer.y())));
    QCOMPARE(renderer()->regionOfInterest().size(), zoomed);
    const QRectF panned = renderer()->regionOfInterest();
    // At this zoom the region can start at most about 66.4 from the left and 49.8 from the top.
    // Lying below both shows it is not stuck at the right or bottom edge.
    QVERIFY(panned.left() < 320 - zoomed.width() && panned.top() < 240 - zoomed.height());

    // Dragged far past the frame's edge the region stops at it, still as large.
    mouse(QEvent::MouseMove, QPointF(900, 900), Qt::ControlModifier);
    QCOMPARE(renderer()->regionOfInterest(), QRectF(QPointF(0, 0), zoomed));

    // Without Ctrl a drag leaves the region alone.
    mouse(QEvent::MouseMove, QPointF(10, 10), Qt::NoModifier);
    QCOMPARE(renderer()->regionOfInterest(), QRectF(QPointF(0, 0), zoomed));
}

// Emits the slider's hover signals directly, so the test needs no real mouse position.
void tst_MainWindow::seekPreviewAppearsAboveTheSlider()
{
    Config::instance().setPreviewEnabled(true).setPreviewWidth(160).setPreviewHeight(90);
    startWindow();
    startPlaying(m_clip);
    Slider *slider = timeSlider();
    // Hovering at x = 40 over the time 1000 ms. The preview has to exist as soon as the signal
    // returns, since no events are processed before the search.
    emit slider->onHover(40, 1000);

    VeVU::VideoPreviewWidget *preview = nullptr;
    // The preview is a window of its own, so it is searched among the top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = qobject_cast<VeVU::VideoPreviewWidget *>(w))
            preview = p;
    }
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->file(), m_clip);
    QCOMPARE(preview->timestamp(), 1000);
    QCOMPARE(preview->size(), QSize(160, 90));
    const QPoint anchor = m_window->mapToGlobal(QPoint(slider->x() + 40, slider->y()));
    // Centred on the mouse and resting on the slider: half of the width 160 to the left and the
    // whole height 90 up.
    QCOMPARE(preview->pos(), QPoint(anchor.x() - 80, anchor.y() - 90));
    // The picture is decoded in the background, unlike the position and size, which are checked at
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(!preview->image().isNull(), kWaitMs);

    // QPointer turns null when its object is destroyed. No events run after onLeave, so the widget
    // has to be deleted within the signal and not later.
    QPointer<VeVU::VideoPreviewWidget> gone(preview);
    emit slider->onLeave();
    QVERIFY(gone.isNull());
}

void tst_MainWindow::commandLineDecodersAreForThisRunOnly()
{
    Config &config = Config::instance();
    config.setDecoderPriorityNames({"VAAPI", "FFmpeg"});
    // Given in lower case on purpose: it must still be found as FFmpeg.
    m_window->setVideoDecoderNames({"ffmpeg"});
    startWindow();
    startPlaying(m_clip);
    QCOMPARE(player()->decoderPriority(), idsFromNames({"FFmpeg"}));
    // The stored order must not be overwritten by the choice for this run.
    QCOMPARE(config.decoderPriorityNames(), QStringList({"VAAPI", "FFmpeg"}));
    // A choice made in the settings afterwards wins.
    config.setDecoderPriorityNames({"VDPAU", "FFmpeg"});
    // The changed setting is checked after a new play of the clip.
    startPlaying(m_clip);
    QCOMPARE(player()->decoderPriority(), idsFromNames({"VDPAU", "FFmpeg"}));
}

// Each row breaks one setting and leaves the other empty; reason is the word the message has to
// name.
void tst_MainWindow::storedBadFilterGivesOneMessageAndPlays_data()
{
    QTest::addColumn<QString>("graph");
    QTest::addColumn<QString>("extra"); // demuxer options
    QTest::addColumn<QString>("reason");
    QTest::newRow("filter graph") << "nosuchfilter"
                                  << ""
                                  << "nosuchfilter";
    QTest::newRow("demuxer option") << ""
                                    << "nosuchopt=1"
                                    << "nosuchopt";
}
// Plays the clip twice with the broken setting still stored and counts the message boxes: one has
// to appear for both plays together.
void tst_MainWindow::storedBadFilterGivesOneMessageAndPlays()
{
    QFETCH(QString, graph);
    QFETCH(QString, extra);
    QFETCH(QString, reason);
    Config::instance()
        .avfilterVideoEnable(true)
        .avfilterVideoOptions(graph)
        .setAvformatOptionsEnabled(!extra.isEmpty())
        .avformatExtra(extra);
    QStringList boxes;
    QTimer closer;
    // Works like BoxCloser but ends the active modal box with done(), so it does not depend on
    // which buttons the box has.
    connect(&closer, &QTimer::timeout, this, [&boxes] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(20);
    startWindow();
    startPlaying(m_clip);
    m_window->play(m_clip);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), kWaitMs);
    // Gives a second message time to appear before the boxes are counted.
    QTest::qWait(300);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains(reason), qPrintable(boxes.first()));
    QVERIFY2(boxes.first().contains(QLatin1String("Playing without it")),
             qPrintable(boxes.first()));
    // The bad values live in the shared Config and would otherwise make later tests show the
    // message too.
    Config::instance().avfilterVideoOptions(QString()).avformatExtra(QString());
    Config::instance().setAvformatOptionsEnabled(false);
}

void tst_MainWindow::captureKeyWritesIntoTheCaptureDir_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("dirBlocked"); // the folder's place is a file
    QTest::addColumn<QString>("message"); // on the picture; %1 the saved file's name
    QTest::newRow("saved") << "jpg" << false << "Saved %1";
    QTest::newRow("folder cannot be made") << "png" << true << "The directory of '";
    QTest::newRow("unknown format")
        << "nosuch" << false << "The image format 'nosuch' cannot be written";
}
void tst_MainWindow::captureKeyWritesIntoTheCaptureDir()
{
    QFETCH(QString, format);
    QFETCH(bool, dirBlocked);
    QFETCH(QString, message);
    QTemporaryDir captures;
    QVERIFY(captures.isValid());
    QString dir = captures.path();
    if (dirBlocked) {
        QFile blocker(captures.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // A folder below a plain file cannot be created, even by a user whom permissions do not
        // stop.
        dir = blocker.fileName() + QStringLiteral("/shots");
    }
    startWindow();
    // Changed after the player exists: the capture follows the store's signals.
    Config::instance().setCaptureDir(dir).setCaptureFormat(format);
    startPlaying(m_clip);
    player()->pause(true);
    QWidget *video = renderer()->widget();
    // The top 40 pixels, where the message is drawn. Comparing just this strip leaves out changes
    // elsewhere.
    const QRect corner(0, 0, video->width(), 40);
    // Lets the paused picture settle, so that a later difference in the strip comes from the
    // message.
    QTest::qWait(200);
    const QImage before = video->grab().toImage().copy(corner);
    QTest::keyClick(video, Qt::Key_C);

    auto *osd = m_window->findChild<OSDFilter *>();
    QVERIFY(osd);
    QTRY_VERIFY_WITH_TIMEOUT(!osd->message().isEmpty(), kWaitMs);
    const QStringList shots = QDir(captures.path()).entryList({"*." + format}, QDir::Files);
    // The %1 marks the row that is expected to save a file; the other rows give just the beginning
    // of an error text.
    if (message.contains(QLatin1String("%1"))) {
        QCOMPARE(shots.size(), 1);
        QCOMPARE(osd->message(), message.arg(shots.first()));
        // Tried again until the image loads, in case the file is still being written when it is
        // found.
        QTRY_VERIFY_WITH_TIMEOUT(!QImage(QDir(dir).filePath(shots.first())).isNull(), kWaitMs);
        // The saved picture has the size of the video frame, not that of the widget showing it.
        QCOMPARE(QImage(QDir(dir).filePath(shots.first())).size(), QSize(320, 240));
    } else {
        QVERIFY(shots.isEmpty());
        QVERIFY2(osd->message().startsWith(message), qPrintable(osd->message()));
    }
    // The message is on the paused picture, not only in the filter.
    QTRY_VERIFY(video->grab().toImage().copy(corner) != before);
    Config::instance().setCaptureFormat(QStringLiteral("png"));
}

// Keys typed into the window go to its focus widget; the shortcuts act only on the video's.
void tst_MainWindow::keysTypedIntoTheWindowReachTheVideo()
{
    startWindow();
    // A window that is not active has no focus widget, so the keys would not reach the video.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    startPlaying(m_clip);
    QCOMPARE(QApplication::focusWidget(), renderer()->widget());
    // Sent to the native window and not to a widget, so Qt itself has to pass the key on to the
    // focus widget.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPaused(), kWaitMs);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!player()->isPaused(), kWaitMs);
}

// The clip is plain blue, so white pixels can come only from the text.
void tst_MainWindow::osdTextIsDrawnOverTheVideo()
{
    startWindow();
    startPlaying(m_clip);
    player()->pause(true);
    QWidget *video = renderer()->widget();
    // One fixed pixel format, so that pixel() yields plain colours whatever the platform grabs.
    auto grab = [video] { return video->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    auto countWhite = [](const QImage &image) {
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                white += isWhite(image.pixel(x, y));
        return white;
    };
    // Waits until the clip is painted; before that the white count would say nothing about the
    // video.
    QTRY_VERIFY_WITH_TIMEOUT(isBlue(grab().pixel(video->width() / 2, 5)), kWaitMs);
    QCOMPARE(countWhite(grab()), 0);

    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showNextOSD"));
    // While paused no new frame causes a repaint, so one is requested.
    video->update();
    QTRY_VERIFY_WITH_TIMEOUT(countWhite(grab()) > 20, kWaitMs);
    const QImage shown = grab();
    // A point at the left edge is still blue: the text lies over the picture and does not replace
    // it.
    QVERIFY(isBlue(shown.pixel(5, shown.height() / 2)));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
