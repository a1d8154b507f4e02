#include "DesktopInput.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "PrivateSessionBus.h"
#include "Slider.h"
#include "TestClips.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoRenderer.h>

#include <QAbstractButton>
#include <QAction>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <clocale>
#include <functional>
#include <memory>

using namespace DesktopInput;

namespace {

constexpr int kWaitMs = 15000;
const QString kClient = QStringLiteral("desktop-client");
const QString kMpris = QStringLiteral("org.mpris.MediaPlayer2.KYRPlayer");
const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(program), arguments);
    if (!process.waitForFinished(10000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What another program on the desktop reads and sets through the media player interface.
QDBusMessage busCall(const QString &interface, const QString &method, const QVariantList &args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kMpris, kMprisPath, interface, method);
    call.setArguments(args);
    return PrivateSessionBus::call(kClient, call);
}

QVariant busGet(const QString &interface, const QString &property)
{
    const QDBusMessage reply = busCall(QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"), {interface, property});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().first().value<QDBusVariant>().variant();
}

bool busSet(const QString &interface, const QString &property, const QVariant &value)
{
    return busCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                   {interface, property, QVariant::fromValue(QDBusVariant(value))})
               .type()
           == QDBusMessage::ReplyMessage;
}

QString playbackStatus()
{
    return busGet(kPlayer, QStringLiteral("PlaybackStatus")).toString();
}

qint64 positionMs()
{
    return busGet(kPlayer, QStringLiteral("Position")).toLongLong() / 1000;
}

QString playingUrl()
{
    const QVariant metadata = busGet(kPlayer, QStringLiteral("Metadata"));
    return qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>())
        .value(QStringLiteral("xesam:url"))
        .toString();
}

// The window as the window manager has it.
bool isFullScreenOnX(WId id)
{
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_WM_STATE")})
        .contains(QLatin1String("_NET_WM_STATE_FULLSCREEN"));
}

QRect geometryOnX(WId id)
{
    const QString info =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    auto field = [&info](const char *name) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

QString titleOnX(WId id)
{
    const QString line = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id),
                                                       QStringLiteral("_NET_WM_NAME")});
    const int first = line.indexOf(QLatin1Char('"'));
    const int last = line.lastIndexOf(QLatin1Char('"'));
    return first < 0 || last <= first ? QString() : line.mid(first + 1, last - first - 1);
}

double share(const QImage &image, const std::function<bool(QRgb)> &test)
{
    if (image.isNull())
        return 0;
    int hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            hits += test(image.pixel(x, y));
    return double(hits) / (image.width() * image.height());
}

bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 180 && qRed(pixel) < 70 && qGreen(pixel) < 70;
}

// The window's own background, which the control bar shows between its buttons.
bool isWindowGrey(QRgb pixel)
{
    return qRed(pixel) > 200 && qAbs(qRed(pixel) - qBlue(pixel)) < 16
           && qAbs(qRed(pixel) - qGreen(pixel)) < 16;
}

QImage screenArea(const QRect &global)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage();
}

QAction *findEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

template <typename T>
T *visibleTopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Menus and dialogs run event loops of their own, inside the input that opened them: `steps`
// run in that loop (they close what `opening` opened), then the test goes on.
bool duringModal(const std::function<bool()> &opening, const std::function<void()> &steps)
{
    bool done = false;
    // The steps run once the popup or dialog is up, from inside its own event loop; on a
    // loaded machine the opening input can take longer than any fixed delay, and steps run
    // before it would end up beneath the loop they are meant to close.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!QApplication::activePopupWidget() && !QApplication::activeModalWidget())
            return;
        poll.stop();
        steps();
        // What a failed step left open would hold the test in its loop.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        done = true;
    });
    poll.start();
    if (!opening())
        return false;
    QElapsedTimer watch;
    watch.start();
    while (!done && watch.elapsed() < 30000)
        QTest::qWait(50);
    return done;
}

} // namespace

// The main window in a desktop of its own (Xvfb, openbox, a session bus), driven by real X
// input as a person drives it; results are read from the screen, from the window manager and
// through the media player interface on the bus.
class tst_MainWindowDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void seekHandleDragLandsWhereReleased();
    void keysWorkWhateverWasClicked_data();
    void keysWorkWhateverWasClicked();
    void fullScreenRoundTripKeepsTheControls_data();
    void fullScreenRoundTripKeepsTheControls();
    void droppedFilesPlayInOrder();
    void abRepeatTypedTimesLoopUntilSwitchedOff();
    void ctrlDragPansWithoutMovingTheWindow();
    void titlesNameWhatPlaysNow();
    void fileUrlTitleOfTheProgram();

private:
    VeVU::AVPlayer *player() const { return m_window->findChild<VeVU::AVPlayer *>(); }
    QWidget *video() const
    {
        auto *renderer = dynamic_cast<VeVU::VideoRenderer *>(player()->renderer());
        return renderer ? renderer->widget() : nullptr;
    }
    template <typename T = QWidget>
    T *child(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    WId windowId() const { return m_window->winId(); }
    void openWindow(int rendererId);
    void startPlaying(const QString &file);
    void dragBy(QPoint step, int steps);

    QTemporaryDir m_dir;
    QString m_long;    // ten minutes of blue
    QString m_pattern; // a picture that shows where it is panned
    QString m_red;
    QString m_spaced; // a name with a space, as a file URL escapes it
    QString m_bad;
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindowDesktop::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName(QStringLiteral("Player"));
    QVERIFY(m_dir.isValid());
    m_long = m_dir.filePath(QStringLiteral("long.mkv"));
    m_pattern = m_dir.filePath(QStringLiteral("pattern.mkv"));
    m_red = m_dir.filePath(QStringLiteral("red.mkv"));
    m_spaced = m_dir.filePath(QStringLiteral("clip two.mkv"));
    m_bad = m_dir.filePath(QStringLiteral("bad.mkv"));
    const QStringList small{QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-g"),
                            QStringLiteral("10")};
    QVERIFY(
        makeClip(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("color=c=blue:s=160x120:r=5:d=600")}
                     + small,
                 m_long));
    QVERIFY(
        makeClip(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc=s=320x240:r=25:d=30")}
                     + small,
                 m_pattern));
    for (const QString &path : {m_red, m_spaced})
        QVERIFY(makeClip(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"),
                                     QStringLiteral("-i"),
                                     QStringLiteral("color=c=red:s=160x120:r=25:d=20")}
                             + small,
                         path));
    QFile bad(m_bad);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(4096, 'x'));
    bad.close();

    const QString bus = QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    QVERIFY2(!bus.isEmpty(), "run inside desktop_session.sh");
    QVERIFY(QDBusConnection::connectToBus(bus, kClient).isConnected());
}

void tst_MainWindowDesktop::init()
{
    openWindow(VeVU::VideoRendererId_Widget);
}

void tst_MainWindowDesktop::openWindow(int rendererId)
{
    m_window.reset();
    m_window = std::make_unique<MainWindow>();
    m_window->setProperty("rendererId", rendererId);
    m_window->setAudioBackends({QStringLiteral("null")});
    m_window->resize(480, 360);
    m_window->move(100, 40);
    QVERIFY(activate(m_window.get()));
    QTRY_VERIFY(player());
    QTRY_VERIFY_WITH_TIMEOUT(busGet(kRoot, QStringLiteral("Identity")).isValid(), kWaitMs);
}

void tst_MainWindowDesktop::cleanup()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(widget) || qobject_cast<QFileDialog *>(widget))
            widget->close();
    }
    m_window.reset();
    QTest::qWait(100);
}

void tst_MainWindowDesktop::startPlaying(const QString &file)
{
    m_window->play(file);
    QTRY_VERIFY_WITH_TIMEOUT(playbackStatus() == QLatin1String("Playing"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(child<Slider>("timeSlider")->isEnabled(), kWaitMs);
}

void tst_MainWindowDesktop::dragBy(QPoint step, int steps)
{
    QPoint at = QCursor::pos();
    for (int i = 0; i < steps; ++i) {
        at += step;
        QVERIFY(moveTo(at));
    }
}

// Press on the handle, move 200 px, hold still 4 s, release: playback goes on from the
// release point; while the button is held, the handle stays and no seek goes out.
void tst_MainWindowDesktop::seekHandleDragLandsWhereReleased()
{
    startPlaying(m_long);
    // Position reports as often as the D key makes them: each one used to pull the held
    // handle back and seek there.
    for (int i = 0; i < 4; ++i)
        QVERIFY(key(QStringLiteral("d")));
    QTRY_VERIFY_WITH_TIMEOUT(positionMs() >= 3000, kWaitMs);

    auto *slider = child<Slider>("timeSlider");
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    option.subControls = QStyle::SC_All;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    const int target = slider->pixelPosToRangeValue(handle.left() + 200);
    QVERIFY(target > 100000);

    QVERIFY(moveTo(slider, handle.center()));
    QVERIFY(press());
    dragBy(QPoint(20, 0), 10);
    QTest::qWait(1000);
    MessageLog log;
    const QImage heldAt = screenOf(slider);
    QTest::qWait(3000);
    const QImage heldLater = screenOf(slider);
    const int seeksWhileStill = log.debugs().filter(QStringLiteral("seek finished")).size();
    QVERIFY(release());

    QTRY_VERIFY2_WITH_TIMEOUT(
        qAbs(positionMs() - target) < 1500,
        qPrintable(QStringLiteral("at %1 ms, released at %2 ms").arg(positionMs()).arg(target)),
        5000);
    QCOMPARE(seeksWhileStill, 0);
    QVERIFY2(heldAt == heldLater, "the held handle moved on the screen");
}

void tst_MainWindowDesktop::keysWorkWhateverWasClicked_data()
{
    QTest::addColumn<QString>("clicked");
    for (const char *name : {"video", "timeSlider", "playPauseButton", "backwardButton",
                             "forwardButton", "volumeButton", "volumeSlider", "currentTimeLabel"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// After a click on any part of the window, the shortcuts act (pause, speed with Ctrl, seek).
void tst_MainWindowDesktop::keysWorkWhateverWasClicked()
{
    QFETCH(QString, clicked);
    startPlaying(m_long);
    QWidget *target =
        clicked == QLatin1String("video") ? video() : m_window->findChild<QWidget *>(clicked);
    QVERIFY(target);
    if (clicked == QLatin1String("volumeSlider")) {
        QVERIFY(click(child("volumeButton")));
        QTRY_VERIFY(target->isVisible());
    }
    QVERIFY(click(target, QPoint(target->width() / 4, target->height() / 2)));
    QTest::qWait(300);

    const QString status = playbackStatus();
    QVERIFY(key(QStringLiteral("space")));
    QTRY_VERIFY_WITH_TIMEOUT(playbackStatus() != status, 5000);
    QVERIFY(key(QStringLiteral("space")));
    QTRY_COMPARE_WITH_TIMEOUT(playbackStatus(), status, 5000);

    const double rate = busGet(kPlayer, QStringLiteral("Rate")).toDouble();
    QVERIFY(key(QStringLiteral("ctrl+Up")));
    QTRY_VERIFY_WITH_TIMEOUT(
        qAbs(busGet(kPlayer, QStringLiteral("Rate")).toDouble() - (rate + 0.02)) < 0.001, 5000);
    QVERIFY(key(QStringLiteral("ctrl+Down")));
    QTRY_VERIFY_WITH_TIMEOUT(
        qAbs(busGet(kPlayer, QStringLiteral("Rate")).toDouble() - rate) < 0.001, 5000);

    const qint64 before = positionMs();
    QVERIFY(key(QStringLiteral("Right")));
    QTRY_VERIFY_WITH_TIMEOUT(positionMs() >= before + 8000, 5000);
}

void tst_MainWindowDesktop::fullScreenRoundTripKeepsTheControls_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("renderer");
    // The player's default renderer draws into a native window of its own.
    const QPair<const char *, int> renderers[] = {{"qt", VeVU::VideoRendererId_Widget},
                                                  {"gl", VeVU::VideoRendererId_GLWidget2}};
    for (const auto &renderer : renderers) {
        for (const char *how : {"key F", "double click", "bus"})
            QTest::addRow("%s, %s", how, renderer.first)
                << QString::fromLatin1(how) << renderer.second;
    }
}

// Entering and leaving full screen, twice: the window manager's state, the bus property and
// what the screen shows (video only in full screen, the control bar again after it) agree.
void tst_MainWindowDesktop::fullScreenRoundTripKeepsTheControls()
{
    QFETCH(QString, how);
    QFETCH(int, renderer);
    if (renderer != VeVU::VideoRendererId_Widget)
        openWindow(renderer);
    startPlaying(m_long);
    const QRect normal = geometryOnX(windowId());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto toggle = [&](bool on) {
        if (how == QLatin1String("key F"))
            return key(QStringLiteral("f"));
        if (how == QLatin1String("double click"))
            return click(video(), video()->rect().center(), 1, 2);
        return busSet(kRoot, QStringLiteral("Fullscreen"), on);
    };
    auto bottomOf = [](const QRect &area) {
        return screenArea(QRect(area.left(), area.bottom() - 19, area.width(), 20));
    };
    auto menuButtonShown = [&] {
        QWidget *button = child("menuButton");
        return button->isVisible() && share(screenOf(button), isWindowGrey) > 0.3;
    };

    for (int round = 0; round < 2; ++round) {
        QVERIFY(toggle(true));
        QTRY_VERIFY_WITH_TIMEOUT(isFullScreenOnX(windowId()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(geometryOnX(windowId()), screen, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(busGet(kRoot, QStringLiteral("Fullscreen")).toBool(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(share(bottomOf(screen), isBlue) > 0.9, 5000);

        QVERIFY(toggle(false));
        QTRY_VERIFY_WITH_TIMEOUT(!isFullScreenOnX(windowId()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(geometryOnX(windowId()), normal, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!busGet(kRoot, QStringLiteral("Fullscreen")).toBool(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(share(bottomOf(normal), isWindowGrey) > 0.5, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(menuButtonShown(), 5000);
    }
}

// Files dragged from another program onto the picture: all go into the play list in their
// order and the first plays.
void tst_MainWindowDesktop::droppedFilesPlayInOrder()
{
    QProcess source;
    source.start(QStringLiteral(DRAG_SOURCE_HELPER),
                 {QStringLiteral("700"), QStringLiteral("500"),
                  QUrl::fromLocalFile(m_spaced).toString(QUrl::FullyEncoded),
                  QUrl::fromLocalFile(m_red).toString(QUrl::FullyEncoded)});
    QVERIFY(source.waitForReadyRead(10000));
    QVERIFY(source.readLine().startsWith("ready"));
    QTest::qWait(500);

    QVERIFY(moveTo(QPoint(760, 540)));
    QVERIFY(press());
    const QPoint onVideo = video()->mapToGlobal(video()->rect().center());
    const QPoint step = (onVideo - QPoint(760, 540)) / 10;
    dragBy(step, 10);
    QVERIFY(moveTo(onVideo));
    QTest::qWait(200);
    QVERIFY(release());
    QTRY_VERIFY_WITH_TIMEOUT(source.canReadLine() || source.waitForReadyRead(100), 10000);
    QCOMPARE(source.readLine().trimmed(), QByteArray("dropped"));
    source.waitForFinished(5000);

    QTRY_COMPARE_WITH_TIMEOUT(playingUrl(),
                              QUrl::fromLocalFile(m_spaced).toString(QUrl::FullyEncoded), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(playbackStatus(), QStringLiteral("Playing"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(busGet(kPlayer, QStringLiteral("CanGoNext")).toBool(), kWaitMs);
    busCall(kPlayer, QStringLiteral("Next"), {});
    QTRY_COMPARE_WITH_TIMEOUT(playingUrl(), QUrl::fromLocalFile(m_red).toString(QUrl::FullyEncoded),
                              kWaitMs);
}

// Through the options menu: Enable, then times typed into From and To with the count left at
// -1: playback keeps looping over the range until the user switches repetition off.
void tst_MainWindowDesktop::abRepeatTypedTimesLoopUntilSwitchedOff()
{
    startPlaying(m_long);
    auto *options = child<QMenu>("optionsMenu");
    QAction *repeatEntry = findEntry(options, QStringLiteral("Repeat"));
    QMenu *repeat = repeatEntry->menu();
    QAction *enable = findEntry(repeat, QStringLiteral("Enable"));
    auto *from = child<QTimeEdit>("repeatFrom");
    auto *to = child<QTimeEdit>("repeatTo");
    const bool done = duringModal(
        [&] { return click(child("menuButton")); },
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(options->isVisible(), kWaitMs);
            // Two moves: a menu takes the first one after it
            // opened for the pointer still settling.
            const QRect entry = options->actionGeometry(repeatEntry);
            QVERIFY(moveTo(options, entry.center() - QPoint(4, 0)));
            QVERIFY(moveTo(options, entry.center()));
            QTRY_VERIFY(repeat->isVisible());
            QVERIFY(click(repeat, repeat->actionGeometry(enable).center()));
            QTRY_VERIFY(enable->isChecked());
            QTRY_VERIFY(from->isEnabled());
            for (auto [edit, typed] : {std::pair{to, "000006"}, std::pair{from, "000003"}}) {
                QVERIFY(click(edit, QPoint(8, edit->height() / 2)));
                QVERIFY(type(QString::fromLatin1(typed)));
            }
            QVERIFY(key(QStringLiteral("Escape")));
            QVERIFY(key(QStringLiteral("Escape")));
        });
    QVERIFY(done);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(!options->isVisible());
    QCOMPARE(from->time(), QTime(0, 0, 3));
    QCOMPARE(to->time(), QTime(0, 0, 6));

    // Three passes and more over 3 s .. 6 s.
    int wraps = 0;
    qint64 last = positionMs();
    qint64 lowest = last;
    qint64 highest = last;
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 11000) {
        QTest::qWait(150);
        const qint64 now = positionMs();
        if (now < last - 1000) {
            ++wraps;
            lowest = highest = now;
        }
        if (wraps > 0) {
            lowest = qMin(lowest, now);
            highest = qMax(highest, now);
        }
        last = now;
    }
    QVERIFY2(wraps >= 3, qPrintable(QString::number(wraps)));
    QVERIFY2(lowest >= 2500 && highest <= 6500,
             qPrintable(QStringLiteral("%1 .. %2").arg(lowest).arg(highest)));
    QVERIFY(enable->isChecked());
}

// Zoomed in with the wheel, a Ctrl+drag moves the picture and leaves the window in place; a
// plain drag still moves the window.
void tst_MainWindowDesktop::ctrlDragPansWithoutMovingTheWindow()
{
    startPlaying(m_pattern);
    QVERIFY(key(QStringLiteral("space")));
    QTRY_COMPARE_WITH_TIMEOUT(playbackStatus(), QStringLiteral("Paused"), 5000);
    QVERIFY(moveTo(video()));
    for (int i = 0; i < 4; ++i)
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("4")}));
    QTest::qWait(300);
    const QRect before = geometryOnX(windowId());
    const QImage zoomed = screenOf(video());

    QVERIFY(keyDown(QStringLiteral("ctrl")));
    QVERIFY(press());
    dragBy(QPoint(10, 6), 6);
    QVERIFY(release());
    QVERIFY(keyUp(QStringLiteral("ctrl")));
    QTest::qWait(300);
    QCOMPARE(geometryOnX(windowId()), before);
    const QImage panned = screenOf(video());
    int changed = 0;
    for (int y = 0; y < panned.height(); y += 4)
        for (int x = 0; x < panned.width(); x += 4)
            changed += panned.pixel(x, y) != zoomed.pixel(x, y);
    QVERIFY2(changed > panned.width() * panned.height() / 16 / 10,
             "the picture did not move under the Ctrl+drag");

    QVERIFY(moveTo(video()));
    QVERIFY(press());
    dragBy(QPoint(10, 6), 6);
    QVERIFY(release());
    QTRY_COMPARE_WITH_TIMEOUT(geometryOnX(windowId()).topLeft(), before.topLeft() + QPoint(60, 36),
                              5000);
}

// The title says what plays now: a local playback is not "Buffering...", a file that fails to
// open through Ctrl+O is named, with its failure, while the error box is up.
void tst_MainWindowDesktop::titlesNameWhatPlaysNow()
{
    startPlaying(m_red);
    QTest::qWait(1500);
    QString title = titleOnX(windowId());
    QVERIFY2(title == QLatin1String("Buffered red.mkv") || title == QLatin1String("red.mkv"),
             qPrintable(title));

    // While the error box is up, what the window manager shows as the window's title; the
    // box is then closed as a person would.
    QStringList titlesDuringError;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto *box = visibleTopLevel<QMessageBox>();
        if (!box || box->windowTitle() != QLatin1String("Player error"))
            return;
        titlesDuringError.append(titleOnX(windowId()));
        if (titlesDuringError.size() >= 5)
            box->button(QMessageBox::Ok)->click();
    });
    watcher.start(200);
    QVERIFY(duringModal([] { return key(QStringLiteral("ctrl+o")); },
                        [this] {
                            QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QFileDialog>(), kWaitMs);
                            QTRY_VERIFY(QApplication::activeWindow()
                                        == visibleTopLevel<QFileDialog>());
                            QVERIFY(type(m_bad));
                            QVERIFY(key(QStringLiteral("Return")));
                        }));
    QTRY_VERIFY_WITH_TIMEOUT(titlesDuringError.size() >= 5, kWaitMs);
    QCOMPARE(titlesDuringError.last(), QStringLiteral("Invalid meida bad.mkv"));
    QTRY_COMPARE(titleOnX(windowId()), QStringLiteral("Invalid meida bad.mkv"));
}

// The program started with a file URL, as a desktop hands one over: the title shows the
// file's name, not its percent escapes.
void tst_MainWindowDesktop::fileUrlTitleOfTheProgram()
{
    m_window.reset();
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PLAYER_EXECUTABLE),
                  {QStringLiteral("-ao"), QStringLiteral("null"), QStringLiteral("-vo"),
                   QStringLiteral("qt"),
                   QUrl::fromLocalFile(m_spaced).toString(QUrl::FullyEncoded)});
    QVERIFY(program.waitForStarted());
    QString title;
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < kWaitMs && !title.endsWith(QLatin1String(".mkv"))) {
        QTest::qWait(200);
        const QString ids =
            run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"),
                                            QString::number(program.processId()),
                                            QStringLiteral("--name"), QStringLiteral("mkv")});
        const QString id = ids.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (!id.isEmpty())
            title = titleOnX(id.toULongLong());
    }
    program.kill();
    program.waitForFinished(5000);
    QVERIFY2(title.endsWith(QLatin1String("clip two.mkv")), qPrintable(title));
}

QTEST_MAIN(tst_MainWindowDesktop)
#include "tst_mainwindow_desktop.moc"
