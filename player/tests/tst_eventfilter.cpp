/*
 * Feeds hand-made key, mouse and window events to two event filters and checks what they return
 * and what they change. The key and double-click cases share one window, player, renderer and
 * filter, built once in initTestCase() with a generated clip playing. Events go straight to
 * eventFilter(), so a case can see whether the filter took the event. The effects are then read
 * from the player, the window or the filter's signals, with polling where the player may answer
 * later. The cases for dragging and for full-screen changes make their own plain window and need
 * no player.
 */
#include "EventFilter.h"
#include "WindowEventFilter.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/VideoRenderer.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <clocale>
#include <functional>

namespace {

// Runs ffmpeg with a generated source as input and blocks for up to a minute. A missing program, a
// timeout and a non-zero exit code all give false, so the caller can stop the run before a player
// is made.
bool makeClip(const QString &path, const QString &source)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                  {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// One row of the key table: the key, whether the filter takes it, how to prepare and what
// must hold afterwards (polled, since the player answers asynchronously).
struct KeyCase {
    // Printed when the row fails, as the rows run in one loop and not as separate test rows.
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // True makes the press look like one from a key held down, which the arrow keys answer with
    // another seek type.
    bool autoRepeat;
    // The expected return value of the filter; false means the key goes on to its target.
    bool consumed;
    // Runs right before the key is sent. A row that prepares nothing continues from the state the
    // row before it left.
    std::function<void()> prepare;
    std::function<bool()> holds;
};

} // namespace

class tst_EventFilter : public QObject
{
    Q_OBJECT

private:
    QWidget *video() const { return m_renderer->widget(); }

    // Calls the filter itself instead of posting the event, because the return value is what tells
    // whether the key was taken.
    bool sendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        return m_filter->eventFilter(video(), &press);
    }

    bool waitPlaying()
    {
        // The spy must exist before play(), or a quick start signal would be missed and the wait
        // would run its full 20 seconds.
        QSignalSpy started(m_player, &VeVU::AVPlayer::started);
        m_player->play(m_clip);
        return started.wait(20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // On Unix, QApplication takes over the user's locale, where the decimal separator may be a
        // comma. This puts number handling in C functions back to a point.
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        // 25 frames a second puts the frames 40 ms apart, which the row that steps one frame back
        // depends on.
        QVERIFY(makeClip(m_clip, QStringLiteral("testsrc=size=160x120:rate=25:duration=20")));

        m_window = new QWidget;
        m_player = new VeVU::AVPlayer(m_window);
        m_player->audio()->setBackends({QStringLiteral("null")});
        m_renderer = VeVU::VideoRenderer::create(VeVU::VideoRendererId_Widget);
        QVERIFY(m_renderer && m_renderer->isAvailable());
        auto *layout = new QVBoxLayout(m_window);
        layout->addWidget(video());
        m_player->setRenderer(m_renderer);
        m_filter = new EventFilter(m_player);
        qApp->installEventFilter(m_filter);
        m_window->resize(320, 240);
        m_window->show();
        // The full-screen and on-top keys are refused without an active window, so the key table
        // cannot start before the window is active.
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QVERIFY(waitPlaying());
    }

    void cleanupTestCase() { delete m_window; }

    // The rows run in order against one player and window, and many build on the one before:
    // "space resumes" needs the pause from "space pauses", and leaving full screen needs the F
    // before it. Inserting or moving a row can break those after it.
    void keys()
    {
        VeVU::AVPlayer *player = m_player;
        VeVU::AudioOutput *audio = player->audio();
        VeVU::VideoOutput *renderer = m_renderer;
        QWidget *window = m_window;
        // The spies live through the whole table, so their counts add up. The unlisted key, for
        // instance, must leave the earlier counts of 1 as they are.
        QSignalSpy osd(m_filter, &EventFilter::showNextOSD);
        QSignalSpy help(m_filter, &EventFilter::helpRequested);
        QSignalSpy next(m_filter, &EventFilter::nextRequested);
        QSignalSpy previous(m_filter, &EventFilter::previousRequested);
        // Steps such as 0.5 + 0.05 are not exact in binary, so values are compared with a small
        // tolerance.
        auto near = [](double a, double b) { return qAbs(a - b) < 1e-9; };
        auto speedFrom = [player](double speed) { return [=] { player->setSpeed(speed); }; };
        // The expected speed step is 0.02 below 1.4 and 0.05 above it: 1.39 gives 1.41, 1.4 gives
        // 1.45 and 1.5 goes back to 1.45. A step that would pass 1 stops there, so 0.985 gives 1.0
        // and not 1.005. The lower end is 0.
        auto speedIs = [=](double speed) { return [=] { return near(player->speed(), speed); }; };
        auto volumeFrom = [audio](double volume) { return [=] { audio->setVolume(volume); }; };
        // The volume step grows with the level. It is 0.025 at 0.1, 0.05 at 0.3 and at 0.5 going
        // up, and 0.1 from 0.55, in both directions: 0.55 gives 0.65 or 0.45.
        auto volumeIs = [=](double volume) {
            return [=] { return near(audio->volume(), volume); };
        };
        auto nothing = [] {};
        // Waits for the seek to finish, so the next keys start from a settled position. The rows
        // for N and P leave it untouched, and B then steps from 1040 back one 40 ms frame to 1000.
        auto pausedAt = [player](qint64 ms) {
            player->pause(true);
            QSignalSpy finished(player, &VeVU::AVPlayer::seekFinished);
            player->seek(ms);
            finished.wait(10000);
        };
        // Re-creating the native window for a new flag may leave no active window behind.
        auto activate = [window] { QApplication::setActiveWindow(window); };
        const auto ctrl = Qt::ControlModifier;
        const auto none = Qt::NoModifier;

        // Some rows check a wrap or a round trip: R turns an orientation of 270 into 0, and D
        // lowers the notify interval from 500 to 400 before U brings it back to 500.
        const KeyCase cases[] = {
            {"space pauses", Qt::Key_Space, none, false, true, [=] { player->pause(false); },
             [=] { return player->isPaused(); }},
            {"space resumes", Qt::Key_Space, none, false, true, nothing,
             [=] { return !player->isPaused(); }},
            {"left, single press: accurate", Qt::Key_Left, none, false, true,
             [=] { player->setSeekType(VeVU::AVPlayer::KeyFrameSeek); },
             [=] { return player->seekType() == VeVU::AVPlayer::AccurateSeek; }},
            {"left, auto-repeat: key frame", Qt::Key_Left, none, true, true, nothing,
             [=] { return player->seekType() == VeVU::AVPlayer::KeyFrameSeek; }},
            {"right, auto-repeat: key frame", Qt::Key_Right, none, true, true,
             [=] { player->setSeekType(VeVU::AVPlayer::AccurateSeek); },
             [=] { return player->seekType() == VeVU::AVPlayer::KeyFrameSeek; }},
            {"right, single press: accurate", Qt::Key_Right, none, false, true, nothing,
             [=] { return player->seekType() == VeVU::AVPlayer::AccurateSeek; }},
            {"ctrl+up 0.985 snaps to 1", Qt::Key_Up, ctrl, false, true, speedFrom(0.985),
             speedIs(1.0)},
            {"ctrl+up 1.0", Qt::Key_Up, ctrl, false, true, speedFrom(1.0), speedIs(1.02)},
            {"ctrl+up 1.39", Qt::Key_Up, ctrl, false, true, speedFrom(1.39), speedIs(1.41)},
            {"ctrl+up 1.4", Qt::Key_Up, ctrl, false, true, speedFrom(1.4), speedIs(1.45)},
            {"ctrl+down 1.02 snaps to 1", Qt::Key_Down, ctrl, false, true, speedFrom(1.02),
             speedIs(1.0)},
            {"ctrl+down 1.5", Qt::Key_Down, ctrl, false, true, speedFrom(1.5), speedIs(1.45)},
            {"ctrl+down 0.02", Qt::Key_Down, ctrl, false, true, speedFrom(0.02), speedIs(0.0)},
            {"ctrl+down stays at 0", Qt::Key_Down, ctrl, false, true, speedFrom(0.0), speedIs(0.0)},
            {"up 0.1", Qt::Key_Up, none, false, true, volumeFrom(0.1), volumeIs(0.125)},
            {"up 0.5", Qt::Key_Up, none, false, true, volumeFrom(0.5), volumeIs(0.55)},
            {"up 0.55", Qt::Key_Up, none, false, true, volumeFrom(0.55), volumeIs(0.65)},
            {"down 0.55", Qt::Key_Down, none, false, true, volumeFrom(0.55), volumeIs(0.45)},
            {"down 0.3", Qt::Key_Down, none, false, true, volumeFrom(0.3), volumeIs(0.25)},
            {"down 0.1", Qt::Key_Down, none, false, true, volumeFrom(0.1), volumeIs(0.075)},
            {"shift+up is a volume step", Qt::Key_Up, Qt::ShiftModifier | ctrl, false, true,
             [=] {
                 // The speed is set as well, because this press also carries Ctrl: it must still
                 // be 1.0 afterwards, showing that Shift wins and the key changes the volume
                 // alone.
                 player->setSpeed(1.0);
                 audio->setVolume(1.0);
             },
             [=] { return near(audio->volume(), 1.1) && near(player->speed(), 1.0); }},
            {"m mutes", Qt::Key_M, none, false, true, [=] { audio->setMute(false); },
             [=] { return audio->isMute(); }},
            {"m unmutes", Qt::Key_M, none, false, true, nothing, [=] { return !audio->isMute(); }},
            {"d", Qt::Key_D, none, false, true, [=] { player->setNotifyInterval(500); },
             [=] { return player->notifyInterval() == 400; }},
            {"u", Qt::Key_U, none, false, true, nothing,
             [=] { return player->notifyInterval() == 500; }},
            {"r", Qt::Key_R, none, false, true, [=] { renderer->setOrientation(270); },
             [=] { return renderer->orientation() == 0; }},
            {"a", Qt::Key_A, none, false, true,
             [=] { renderer->setOutAspectRatioMode(VeVU::VideoOutput::VideoAspectRatio); },
             [=] {
                 return renderer->outAspectRatioMode() == VeVU::VideoOutput::RendererAspectRatio;
             }},
            {"f enters full screen", Qt::Key_F, none, false, true, nothing,
             [=] { return window->isFullScreen(); }},
            {"escape leaves full screen", Qt::Key_Escape, none, false, true, nothing,
             [=] { return !window->isFullScreen(); }},
            {"escape in a normal window", Qt::Key_Escape, none, false, true, nothing,
             [=] { return !window->isFullScreen(); }},
            {"f again", Qt::Key_F, none, false, true, nothing,
             [=] { return window->isFullScreen(); }},
            {"q leaves full screen", Qt::Key_Q, none, false, true, nothing,
             [=] { return !window->isFullScreen(); }},
            {"t puts on top", Qt::Key_T, none, false, true, activate,
             [=] { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }},
            {"t again", Qt::Key_T, none, false, true, activate,
             [=] {
                 // Changing window flags hides a QWidget, so the window has to be shown again
                 // after the flag is removed.
                 return !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)
                        && window->isVisible();
             }},
            {"o", Qt::Key_O, none, false, true, nothing, [&osd] { return osd.count() == 1; }},
            {"f1", Qt::Key_F1, none, false, true, nothing, [&help] { return help.count() == 1; }},
            {"unlisted key", Qt::Key_Z, none, false, false, nothing,
             [&osd, &help] { return osd.count() == 1 && help.count() == 1; }},
            {"n asks for the next entry", Qt::Key_N, none, false, true, [=] { pausedAt(1040); },
             [&next] { return next.count() == 1; }},
            {"p asks for the previous entry", Qt::Key_P, none, false, true, nothing,
             [&previous] { return previous.count() == 1; }},
            {"b steps back", Qt::Key_B, none, false, true, nothing,
             [=] { return player->position() == 1000 && player->isPaused(); }},
            {"0 seeks to the start", Qt::Key_0, none, false, true, nothing,
             [=] { return player->position() == 0; }},
            {"s stops", Qt::Key_S, none, false, true, nothing,
             [=] { return !player->isPlaying(); }},
        };
        for (const KeyCase &row : cases) {
            row.prepare();
            // The return value is there at once, while the effect is polled for up to ten seconds.
            // The first failing row ends the case, so later rows do not run on a wrong state.
            QVERIFY2(sendKey(row.key, row.modifiers, row.autoRepeat) == row.consumed, row.name);
            QTRY_VERIFY2_WITH_TIMEOUT(row.holds(), row.name, 10000);
        }
        // Checked again after S, since stopping must not be taken for a request to play the next
        // entry.
        QCOMPARE(next.count(), 1);
    }

    void keysNeedingAnActiveWindow()
    {
        QApplication::setActiveWindow(nullptr);
        QTRY_VERIFY(!QApplication::activeWindow());
        QVERIFY(!sendKey(Qt::Key_F));
        QVERIFY(!sendKey(Qt::Key_T));
        QVERIFY(!m_window->isFullScreen());
        // Activated again for the cases that follow, which use the same window.
        QApplication::setActiveWindow(m_window);
    }

    // The keys of the player's window, whatever child they go to; text entry keeps its keys,
    // and other windows are left alone.
    void keysOfTheWindowOnly()
    {
        // The field is a child of the player's window, so it is its being a text entry that must
        // make the filter pass the key on. The other widget is a separate window.
        auto *field = new QLineEdit(m_window);
        QWidget other;
        auto keyTo = [this](QObject *target) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_U, Qt::NoModifier);
            return m_filter->eventFilter(target, &press);
        };
        // U adds 100 to the interval, so the value tells how many of the three presses took
        // effect: one, the press sent to the window.
        const int interval = m_player->notifyInterval();
        QVERIFY(keyTo(m_window));
        QCOMPARE(m_player->notifyInterval(), interval + 100);
        QVERIFY(!keyTo(field));
        QVERIFY(!keyTo(&other));
        QCOMPARE(m_player->notifyInterval(), interval + 100);
        delete field;
    }

    void doubleClick()
    {
        auto doubleClickWith = [this](Qt::MouseButton button) {
            QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(10, 10), button, button,
                              Qt::NoModifier);
            return m_filter->eventFilter(video(), &click);
        };
        // The filter takes a right double click too but must not act on it; the left button alone
        // switches full screen on and off.
        QVERIFY(doubleClickWith(Qt::RightButton));
        QVERIFY(!m_window->isFullScreen());
        QVERIFY(doubleClickWith(Qt::LeftButton));
        QVERIFY(m_window->isFullScreen());
        QVERIFY(doubleClickWith(Qt::LeftButton));
        QVERIFY(!m_window->isFullScreen());
    }

    void windowDragMoves()
    {
        QWidget window;
        window.move(100, 100);
        WindowEventFilter filter(&window);
        auto mouse = [&](QEvent::Type type, QPoint screen, Qt::MouseButton button) {
            // The local position is worked out from where the window is now, so it stays
            // consistent with the screen position while the window moves during the drag.
            const QPointF local = screen - window.pos();
            // A release reports no buttons held, as a real event does once the last button is up.
            QMouseEvent event(type, local, local, screen, button,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                              Qt::NoModifier);
            // The filter watches without taking: even the events that move the window must go on
            // to it.
            QVERIFY(!filter.eventFilter(&window, &event));
        };
        // The window is at (100, 100), so the press grips it at the offset (10, 20). Moving to
        // (140, 130) must put the window at (130, 110), and (150, 150) at (140, 130).
        mouse(QEvent::MouseButtonPress, QPoint(110, 120), Qt::LeftButton);
        mouse(QEvent::MouseMove, QPoint(140, 130), Qt::LeftButton);
        QCOMPARE(window.pos(), QPoint(130, 110));
        mouse(QEvent::MouseMove, QPoint(150, 150), Qt::LeftButton);
        QCOMPARE(window.pos(), QPoint(140, 130));
        mouse(QEvent::MouseButtonRelease, QPoint(150, 150), Qt::LeftButton);
        // The drag has ended with the release, so a large move may no longer shift the window.
        mouse(QEvent::MouseMove, QPoint(200, 200), Qt::NoButton);
        QCOMPARE(window.pos(), QPoint(140, 130));
        // A press of the right button must not begin a drag, even when moves follow with it held.
        mouse(QEvent::MouseButtonPress, QPoint(150, 150), Qt::RightButton);
        mouse(QEvent::MouseMove, QPoint(170, 170), Qt::RightButton);
        QCOMPARE(window.pos(), QPoint(140, 130));
    }

    void windowFullScreenChanges()
    {
        QWidget window;
        auto *filter = new WindowEventFilter(&window);
        window.installEventFilter(filter);
        QSignalSpy changed(filter, &WindowEventFilter::fullscreenChanged);
        window.show();
        window.setWindowState(Qt::WindowMaximized);
        // Maximizing changes the window state but not full screen, so no signal is due. Entering
        // and leaving full screen give one each, and minimizing afterwards adds none.
        QCOMPARE(changed.count(), 0);
        window.setWindowState(Qt::WindowFullScreen);
        QCOMPARE(changed.count(), 1);
        window.setWindowState(Qt::WindowNoState);
        QCOMPARE(changed.count(), 2);
        window.setWindowState(Qt::WindowMinimized);
        QCOMPARE(changed.count(), 2);
    }

private:
    // Deletes the directory, and the clip in it, when the test object goes.
    QTemporaryDir m_dir;
    QString m_clip;
    QWidget *m_window = nullptr;
    VeVU::AVPlayer *m_player = nullptr;
    VeVU::VideoRenderer *m_renderer = nullptr;
    EventFilter *m_filter = nullptr;
};

QTEST_MAIN(tst_EventFilter)
#include "tst_eventfilter.moc"
