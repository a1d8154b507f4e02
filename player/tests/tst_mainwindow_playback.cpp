/*
 * Drives a real main window through Qt Test and checks what a user would see or find stored:
 * title, slider, labels, message boxes, list rows and pixels. The fixture from MainWindowTestCase
 * supplies the window, the clip and the helpers. A test puts its settings or early requests in
 * place, calls startWindow(), and only then uses player(). Loading and playing go on in the event
 * loop, so results are polled with a time limit, and signal spies are set up before the action
 * they observe. Config is one shared instance, so tests that store special values there put some
 * of them back at the end.
 */
#include "MainWindowTestCase.h"

#include "Config.h"
#include "DecoderConfigPage.h"

#include <QLabel>
#include <QListView>
#include <QToolButton>

namespace {

// Scans the area row by row and stops at the first pixel that is clearly green: (0, 128, 0)
// counts, while white fails on red and a grey of (100, 100, 100) does too. One pixel is enough, so
// the caller has to keep the area narrow. An empty area gives false. The area must lie inside the
// image.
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

} // namespace

// The main window following its media from start to stop: titles, errors, the settings each
// playback takes, resuming, the play list and the history.
class tst_MainWindowPlayback : public MainWindowTestCase
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order declared, and a slot ending in _data supplies the rows
    // for the slot of the same name without the ending.
    void pendingPlayStartsOnceThePlayerExists();
    void titleOfPlayedName_data();
    void titleOfPlayedName();
    void invalidFileShowsStatusAndErrorBox();
    void bufferingTitle();
    void commandLineDecodersAreForThisRunOnly();
    void storedBadFilterGivesOneMessageAndPlays_data();
    void storedBadFilterGivesOneMessageAndPlays();
    void resumeStartsWhereThePlaybackStopped_data();
    void resumeStartsWhereThePlaybackStopped();
    void listPlaysOn_data();
    void listPlaysOn();
    void nextAndPreviousGoThroughTheList();
    void historyKeepsOnlyMediaThatStarted();
};

void tst_MainWindowPlayback::pendingPlayStartsOnceThePlayerExists()
{
    // Only the last request made before the player exists is played.
    m_window->play(m_dir.filePath(QStringLiteral("never-played.mkv")));
    m_window->play(m_clip);
    // Proves the premise: both requests above were made while there was no player to take them.
    QVERIFY(!player());
    startWindow();
    QTRY_VERIFY_WITH_TIMEOUT(timeSlider()->isEnabled(), kWaitMs);

    QVERIFY(m_window->windowTitle().endsWith(QLatin1String("blue.mkv")));
    QCOMPARE(timeSlider()->minimum(), 0);
    // The slider counts milliseconds. The clip lasts about two seconds, so 1900 to 2100 passes,
    // which leaves room for container rounding.
    QVERIFY2(qAbs(timeSlider()->maximum() - 2000) <= 100,
             qPrintable(QString::number(timeSlider()->maximum())));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("durationLabel"))->text(),
             QStringLiteral("00:00:02"));
    auto *history = m_window->findChild<PlayList *>(QStringLiteral("history"));
    QCOMPARE(history->itemAt(0).url(), m_clip);
    QCOMPARE(history->itemAt(0).title(), QStringLiteral("blue.mkv"));
    QVERIFY(qAbs(history->itemAt(0).duration() - 2000) <= 100);
    // The dropped request must leave no trace either: it would otherwise be the entry just below
    // the clip.
    QVERIFY(history->itemAt(1).url() != m_dir.filePath(QStringLiteral("never-played.mkv")));

    // Playing it again keeps one history entry, at the top.
    startPlaying(m_clip);
    QCOMPARE(history->itemAt(0).url(), m_clip);
    // A second row with the same address would mean that replaying added an entry instead of
    // reusing the old one.
    QVERIFY(history->itemAt(1).url() != m_clip);
}

void tst_MainWindowPlayback::titleOfPlayedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // "@clip" is a placeholder that the test replaces with the clip's path. Local names are
    // shortened to the file name, while a network address is kept whole.
    QTest::newRow("local path") << QStringLiteral("@clip") << QStringLiteral("blue.mkv");
    QTest::newRow("file url") << QStringLiteral("file://@clip") << QStringLiteral("blue.mkv");
    QTest::newRow("network url") << QStringLiteral("http://127.0.0.1:9/a/b.mkv")
                                 << QStringLiteral("http://127.0.0.1:9/a/b.mkv");
}

void tst_MainWindowPlayback::titleOfPlayedName()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    name.replace(QLatin1String("@clip"), m_clip);
    startWindow();
    MessageBoxWatcher closer; // the unreachable address reports an error
    QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
    m_window->play(name);
    // There is no waiting here: the title has to change within the play() call itself, before
    // anything is loaded.
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.first().first().toString(), title);
    // Later titles may put a status word in front, as in "Buffered blue.mkv". The space in the
    // comparison makes sure the whole name follows that word, not just a matching tail.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->windowTitle().endsWith(QLatin1Char(' ') + title)
                                 || m_window->windowTitle() == title,
                             kWaitMs);
}

void tst_MainWindowPlayback::invalidFileShowsStatusAndErrorBox()
{
    const QString bad = m_dir.filePath(QStringLiteral("bad.mkv"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file exists and can be read but holds no media, so the failure comes from its content
    // and not from a missing path.
    file.write(QByteArray(4096, 'x'));
    file.close();

    startWindow();
    MessageBoxWatcher closer;
    m_window->play(bad);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), QStringLiteral("Invalid meida bad.mkv"),
                              kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!closer.titles.isEmpty(), kWaitMs);
    QCOMPARE(closer.titles.first(), QStringLiteral("Player error"));
    QVERIFY(!closer.texts.first().isEmpty());
    QVERIFY(!timeSlider()->isEnabled());
}

// A local file reports a full buffer all along: the title keeps saying what plays (only a
// stream that waits for data shows its buffering progress).
void tst_MainWindowPlayback::bufferingTitle()
{
    startWindow();
    startPlaying(m_clip);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), QStringLiteral("Buffered blue.mkv"),
                              kWaitMs);
    // The slot is called by name, as a signal would reach it, and runs directly because the window
    // lives in this thread. The title can therefore be compared at once. A fraction such as 0.4235
    // would show up if progress were written for a local file.
    for (qreal fraction : {0.4235, 1.0}) {
        QVERIFY(
            QMetaObject::invokeMethod(m_window.get(), "onBufferProgress", Q_ARG(qreal, fraction)));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Buffered blue.mkv"));
    }
}

void tst_MainWindowPlayback::commandLineDecodersAreForThisRunOnly()
{
    Config &config = Config::instance();
    config.setDecoderPriorityNames({"VAAPI", "FFmpeg"});
    // The lower-case name has to lead to the same decoder id as "FFmpeg", which the comparison
    // below expects.
    m_window->setVideoDecoderNames({"ffmpeg"});
    startWindow();
    startPlaying(m_clip);
    QCOMPARE(player()->decoderPriority(), idsFromNames({"FFmpeg"}));
    QCOMPARE(config.decoderPriorityNames(), QStringList({"VAAPI", "FFmpeg"}));
    // A choice made in the settings afterwards wins.
    config.setDecoderPriorityNames({"VDPAU", "FFmpeg"});
    // The clip is started again before comparing, so the test does not ask for the new priority to
    // reach a playback already under way.
    startPlaying(m_clip);
    QCOMPARE(player()->decoderPriority(), idsFromNames({"VDPAU", "FFmpeg"}));
}

void tst_MainWindowPlayback::storedBadFilterGivesOneMessageAndPlays_data()
{
    QTest::addColumn<QString>("graph");
    QTest::addColumn<QString>("extra"); // demuxer options
    QTest::addColumn<QString>("reason");
    // The last column is the text the message must contain, so that the user learns which setting
    // is at fault. For an option that is its name without the value.
    QTest::newRow("filter graph") << "nosuchfilter"
                                  << ""
                                  << "nosuchfilter";
    QTest::newRow("demuxer option") << ""
                                    << "nosuchopt=1"
                                    << "nosuchopt";
}

void tst_MainWindowPlayback::storedBadFilterGivesOneMessageAndPlays()
{
    QFETCH(QString, graph);
    QFETCH(QString, extra);
    QFETCH(QString, reason);
    // Stored before startWindow(), so the window meets the bad setting as it would after a
    // restart.
    Config::instance()
        .avfilterVideoEnable(true)
        .avfilterVideoOptions(graph)
        .setAvformatOptionsEnabled(!extra.isEmpty())
        .avformatExtra(extra);
    QStringList boxes;
    QTimer closer;
    // A modal box runs its own event loop, in which this timer still fires. The text is read
    // before done() closes the box. The list is declared before the timer and so outlives it,
    // which the captured reference needs.
    connect(&closer, &QTimer::timeout, this, [&boxes] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(20);
    startWindow();
    startPlaying(m_clip);
    // The same clip is played a second time: a message given per playback would make two boxes.
    m_window->play(m_clip);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), kWaitMs);
    // Leaves about 15 rounds of the 20 ms timer for a late second box to be caught.
    QTest::qWait(300);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains(reason), qPrintable(boxes.first()));
    QVERIFY2(boxes.first().contains(QLatin1String("Playing without it")),
             qPrintable(boxes.first()));
    Config::instance().avfilterVideoOptions(QString()).avformatExtra(QString());
    Config::instance().setAvformatOptionsEnabled(false);
}

void tst_MainWindowPlayback::resumeStartsWhereThePlaybackStopped_data()
{
    QTest::addColumn<bool>("resume");
    QTest::addColumn<qint64>("expectedLastTime");
    QTest::newRow("off") << false << qint64(0);
    QTest::newRow("on") << true << qint64(500);
}

void tst_MainWindowPlayback::resumeStartsWhereThePlaybackStopped()
{
    QFETCH(bool, resume);
    QFETCH(qint64, expectedLastTime);
    Config::instance().setResumePlayback(resume);
    startWindow();
    startPlaying(m_clip);
    // Paused first, so that the position stays at the seek target. A running playback would move
    // on before stop() and the stored time would drift.
    player()->pause(true);
    QTRY_VERIFY(player()->isPaused());
    QSignalSpy seeked(player(), &VeVU::AVPlayer::seekFinished);
    player()->seek(500);
    // Stopping before the seek has finished could store the position from before it.
    QTRY_VERIFY_WITH_TIMEOUT(!seeked.isEmpty(), kWaitMs);
    player()->stop();

    auto *history = m_window->findChild<PlayList *>(QStringLiteral("history"));
    QCOMPARE(history->itemAt(0).url(), m_clip);
    // With resume on, 420 to 580 ms passes. With it off, the entry must stay within 80 ms of zero
    // although the playback stopped at 500.
    QVERIFY2(qAbs(history->itemAt(0).lastTime() - expectedLastTime) <= 80,
             qPrintable(QString::number(history->itemAt(0).lastTime())));

    // Played again, the entry keeps its resume point and the playback starts there.
    QSignalSpy started(player(), &VeVU::AVPlayer::started);
    m_window->play(m_clip);
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), kWaitMs);
    QVERIFY(qAbs(history->itemAt(0).lastTime() - expectedLastTime) <= 80);
    player()->pause(true);
    QTRY_VERIFY(player()->isPaused());
    // The margin is wider than above because the clip runs on between its start and the pause:
    // with resume on, 300 to 700 ms passes.
    QVERIFY2(qAbs(player()->position() - expectedLastTime) <= 200,
             qPrintable(QString::number(player()->position())));
    // The resume point served that start only.
    QCOMPARE(player()->startPosition(), qint64(0));
    Config::instance().setResumePlayback(false);
}

void tst_MainWindowPlayback::listPlaysOn_data()
{
    QTest::addColumn<bool>("repeatAll");
    QTest::newRow("the last entry ends the playback") << false;
    QTest::newRow("repeat all starts the first again") << true;
}

// At the end of an entry the next one plays; after the last one the playback ends, unless the
// list repeats. The entry playing carries the mark and gets its duration.
void tst_MainWindowPlayback::listPlaysOn()
{
    QFETCH(bool, repeatAll);
    const QString first = shortClip(QStringLiteral("first.mkv"));
    const QString second = shortClip(QStringLiteral("second.mkv"));
    startWindow();
    PlayList *list = emptyPlayList();
    m_window->findChild<QAction *>(QStringLiteral("repeatAll"))->setChecked(repeatAll);
    QStringList played;
    // Logs the file at the moment of starting. The clips are short, so polling the player could
    // miss one.
    connect(player(), &VeVU::AVPlayer::started, this,
            [this, &played] { played.append(player()->file()); });
    m_window->openFiles({first, second});
    QTRY_VERIFY_WITH_TIMEOUT(played.size() >= 2, kWaitMs);
    // Only the first two are compared, since a repeating list may have started a third by the time
    // the poll looks.
    QCOMPARE(played.mid(0, 2), (QStringList{first, second}));
    QVERIFY(list->itemAt(0).duration() > 400);
    if (repeatAll) {
        QTRY_VERIFY_WITH_TIMEOUT(played.size() >= 3, kWaitMs);
        QCOMPARE(played.at(2), first);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!player()->isPlaying(), kWaitMs);
        // Not playing could also be the gap between two entries. Half a second without a third
        // start shows that the list has ended.
        QTest::qWait(500);
        QCOMPARE(played.size(), 2);
        QVERIFY(list->itemAt(1).duration() > 400);
    }
    // A repeating list would go on without end. Stopping also keeps later starts away from the
    // handler, which refers to a local variable.
    player()->stop();
    m_window->findChild<QAction *>(QStringLiteral("repeatAll"))->setChecked(false);
}

void tst_MainWindowPlayback::nextAndPreviousGoThroughTheList()
{
    const QStringList files{shortClip(QStringLiteral("first.mkv")),
                            shortClip(QStringLiteral("second.mkv")), m_clip};
    startWindow();
    PlayList *list = emptyPlayList();
    // Inserting at count() appends, so row numbers match the indexes in files.
    for (const QString &file : files)
        list->insert(file, list->count());
    auto *next = m_window->findChild<QToolButton *>(QStringLiteral("nextButton"));
    auto *previous = m_window->findChild<QToolButton *>(QStringLiteral("previousButton"));
    QVERIFY(next && previous);
    // Starts at row 1, which has a neighbour on either side.
    startPlaying(files.at(1));
    next->click();
    QTRY_COMPARE_WITH_TIMEOUT(player()->file(), files.at(2), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), kWaitMs);
    // The last entry has no next one.
    next->click();
    // Nothing signals that a click had no effect, so the test waits a fixed time before looking.
    QTest::qWait(300);
    QCOMPARE(player()->file(), files.at(2));
    previous->click();
    QTRY_COMPARE_WITH_TIMEOUT(player()->file(), files.at(1), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && timeSlider()->isEnabled(), kWaitMs);

    // The playing entry is marked, the others not.
    auto *view = list->findChild<QListView *>();
    // As the play list menu shows it.
    list->resize(360, 200);
    // This picture is thrown away. Grabbing delivers the pending resize to the view inside, whose
    // rows are then laid out for the new size before the picture that counts is taken.
    list->grab();
    view->doItemsLayout();
    const QImage shown = view->viewport()->grab().toImage();
    // Takes the 16 leftmost pixels of a row, in the viewport's own coordinates, which the grabbed
    // image shares at a scale factor of 1. A row at (0, 30) that is 30 high gives x 0 to 15 and y
    // 30 to 59. The narrow strip keeps the rest of the row out of the colour test.
    auto markArea = [view](int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        return QRect(rect.left(), rect.top(), 16, rect.height());
    };
    QVERIFY(hasMarkColour(shown, markArea(1)));
    QVERIFY(!hasMarkColour(shown, markArea(0)));
    QVERIFY(!hasMarkColour(shown, markArea(2)));

    // A list that repeats goes round: before the first entry comes the last.
    m_window->findChild<QAction *>(QStringLiteral("repeatAll"))->setChecked(true);
    previous->click();
    QTRY_COMPARE_WITH_TIMEOUT(player()->file(), files.at(0), kWaitMs);
    // Waits until row 0 really plays, so that the next click counts from there: the way is 1, 0,
    // then round to 2.
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && timeSlider()->isEnabled(), kWaitMs);
    previous->click();
    QTRY_COMPARE_WITH_TIMEOUT(player()->file(), files.at(2), kWaitMs);
    m_window->findChild<QAction *>(QStringLiteral("repeatAll"))->setChecked(false);
    player()->stop();
}

// Files that never started (missing, random bytes) stay out of the history.
void tst_MainWindowPlayback::historyKeepsOnlyMediaThatStarted()
{
    const QString garbage = m_dir.filePath(QStringLiteral("random.mkv"));
    QFile file(garbage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content looks random but is the same on every run. The product wraps at 32 bits and is
    // written as hex text: 0 gives "0", 1 gives "9e3779b1" and 2 gives "3c6ef362".
    for (int i = 0; i < 1024; ++i)
        file.write(QByteArray::number(quint32(i * 2654435761u), 16));
    file.close();
    startWindow();
    auto *history = m_window->findChild<PlayList *>(QStringLiteral("history"));
    MessageBoxWatcher closer;
    for (const QString &never : {m_dir.filePath(QStringLiteral("missing.mkv")), garbage}) {
        // The watcher collects titles over both files, so a new error shows as growth beyond this
        // count.
        const int errors = closer.titles.size();
        m_window->play(never);
        QTRY_VERIFY_WITH_TIMEOUT(closer.titles.size() > errors, kWaitMs);
        // Looked up only after the error box, when the attempt is known to have failed. -1 means
        // that no row has this address.
        QCOMPARE(history->rowOf(never), -1);
    }
    // The counter-check: the same history does take a clip that starts, so the absences above mean
    // something.
    startPlaying(m_clip);
    QCOMPARE(history->itemAt(0).url(), m_clip);
}

// Supplies main() with the application object. The moc output is included after it because the
// class is declared in a source file and not in a header.
QTEST_MAIN(tst_MainWindowPlayback)
#include "tst_mainwindow_playback.moc"
