// The real main window under a window manager: the media information window opened with the
// mouse and read as a person reads it, the decoder priority, and settings that apply to the
// playback under way (forced frame rate, time-outs).
#include "Config.h"
#include "DesktopInput.h"
#include "MainWindow.h"
#include "MessageBoxWatcher.h"
#include "MessageLog.h"
#include "StatisticsView.h"
#include "TestClips.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoRenderer.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <clocale>
#include <memory>

namespace {

constexpr int kWaitMs = 20000;

// A web server that takes connections and never answers: a load from it waits for ever.
class SilentServer : public QTcpServer
{
public:
    SilentServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                socket->setParent(this);
        });
        listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/clip.mkv").arg(serverPort()); }
};

} // namespace

class tst_MediaInfoDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void showsWhatThePlaybackIs();
    void forcedFrameRateAppliesAtOnce();
    void decoderPriorityIsTheOrderGiven_data();
    void decoderPriorityIsTheOrderGiven();
    void loadTimeOutAppliesAtOnce();
    void noTimeOutNeverAborts();

private:
    void startWindow(VeVU::VideoRendererId id = VeVU::VideoRendererId_GLWidget2);
    bool startPlaying(const QString &clip);
    VeVU::AVPlayer *player() const { return m_window->findChild<VeVU::AVPlayer *>(); }
    // Opens the media information window with the info button, as a person does.
    StatisticsView *openInfo();
    // The value shown for a key under a node ("Video", "Audio"; empty: the top level).
    static QString valueOf(StatisticsView *view, const QString &node, const QString &key);
    // Reads "FPS Now" until it shows a value near `fps` (the refresh writes two decimals).
    static bool waitForFpsNow(StatisticsView *view, double fps);

    QTemporaryDir m_dir;
    QString m_h264Clip;
    std::unique_ptr<MainWindow> m_window;
};

void tst_MediaInfoDesktop::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");
    QVERIFY(m_dir.isValid());
    // H.264 codes 640x360 in macroblocks of 16: the coded picture is 640x368.
    m_h264Clip = m_dir.filePath(QStringLiteral("h264.mkv"));
    QVERIFY(makeClip({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=s=640x360:r=25:d=10"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=10"), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), QStringLiteral("-b:v"), QStringLiteral("400k"),
                      QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")},
                     m_h264Clip));
}

void tst_MediaInfoDesktop::cleanup()
{
    m_window.reset();
    // Away from where the next window's controls will be: a move onto the point the pointer is
    // already at never reports done.
    static int corner = 0;
    QVERIFY(DesktopInput::moveTo(QPoint(2 + corner++ % 8, 2)));
    Config::instance().setForceFrameRate(0).setTimeout(30).setAbortOnTimeout(true);
}

void tst_MediaInfoDesktop::startWindow(VeVU::VideoRendererId id)
{
    m_window = std::make_unique<MainWindow>();
    m_window->setProperty("rendererId", id);
    m_window->setAudioBackends({QStringLiteral("null")});
    m_window->move(100, 40);
    m_window->resize(480, 400);
}

bool tst_MediaInfoDesktop::startPlaying(const QString &clip)
{
    m_window->play(clip);
    return DesktopInput::activate(m_window.get())
           && QTest::qWaitFor([&] { return player() && player()->isPlaying(); }, kWaitMs);
}

StatisticsView *tst_MediaInfoDesktop::openInfo()
{
    QToolButton *button = nullptr;
    for (QToolButton *b : m_window->findChildren<QToolButton *>())
        if (b->toolTip() == QLatin1String("Media information"))
            button = b;
    if (!button || !DesktopInput::click(button))
        return nullptr;
    StatisticsView *view = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *v = qobject_cast<StatisticsView *>(w); v && v->isVisible())
                    view = v;
            return view != nullptr;
        },
        5000);
    return shown && QTest::qWaitForWindowExposed(view) ? view : nullptr;
}

QString tst_MediaInfoDesktop::valueOf(StatisticsView *view, const QString &node, const QString &key)
{
    auto *tree = view->findChild<QTreeWidget *>();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        if (node.isEmpty()) {
            if (top->text(0) == key)
                return top->text(1);
            continue;
        }
        if (top->text(0) != node)
            continue;
        for (int j = 0; j < top->childCount(); ++j)
            if (top->child(j)->text(0) == key)
                return top->child(j)->text(1);
    }
    return QStringLiteral("<no %1/%2>").arg(node, key);
}

bool tst_MediaInfoDesktop::waitForFpsNow(StatisticsView *view, double fps)
{
    static const QRegularExpression twoDecimals(QStringLiteral("^\\d+\\.\\d\\d$"));
    return QTest::qWaitFor(
        [&] {
            const QString text = valueOf(view, QStringLiteral("Video"), QStringLiteral("FPS Now"));
            return twoDecimals.match(text).hasMatch() && qAbs(text.toDouble() - fps) < fps * 0.15;
        },
        kWaitMs);
}

// What the window shows for an H.264 stream in Matroska (which states neither stream
// durations nor bit rates).
void tst_MediaInfoDesktop::showsWhatThePlaybackIs()
{
    startWindow();
    QVERIFY(startPlaying(m_h264Clip));
    StatisticsView *info = openInfo();
    QVERIFY(info);
    const QString video = QStringLiteral("Video");
    QTRY_COMPARE_WITH_TIMEOUT(valueOf(info, video, QStringLiteral("Coded size")),
                              QStringLiteral("640x368"), kWaitMs);
    QCOMPARE(valueOf(info, video, QStringLiteral("Size")), QStringLiteral("640x360"));
    QCOMPARE(valueOf(info, video, QStringLiteral("Total time")), QStringLiteral("00:00:10"));
    QCOMPARE(valueOf(info, QStringLiteral("Audio"), QStringLiteral("Total time")),
             QStringLiteral("00:00:10"));
    // About 400 Kb/s asked of the encoder; the figure comes from the stream's packets.
    const QString bitRate = valueOf(info, video, QStringLiteral("Bit rate"));
    QVERIFY2(bitRate.endsWith(QLatin1String(" Kb/s"))
                 && bitRate.section(QLatin1Char(' '), 0, 0).toInt() > 100,
             qPrintable(bitRate));
    QCOMPARE(valueOf(info, video, QStringLiteral("Decoder")), QStringLiteral("FFmpeg"));
    QVERIFY2(waitForFpsNow(info, 25),
             qPrintable(valueOf(info, QStringLiteral("Video"), QStringLiteral("FPS Now"))));
}

// A forced frame rate set while a file plays applies to it at once: the window's "FPS Now"
// follows, and the playback goes on.
void tst_MediaInfoDesktop::forcedFrameRateAppliesAtOnce()
{
    startWindow();
    QVERIFY(startPlaying(m_h264Clip));
    StatisticsView *info = openInfo();
    QVERIFY(info);
    QVERIFY(waitForFpsNow(info, 25));
    Config::instance().setForceFrameRate(50);
    QVERIFY2(waitForFpsNow(info, 50),
             qPrintable(valueOf(info, QStringLiteral("Video"), QStringLiteral("FPS Now"))));
    const qint64 position = player()->position();
    QTRY_VERIFY_WITH_TIMEOUT(player()->position() > position + 300, kWaitMs);
    Config::instance().setForceFrameRate(0);
    QVERIFY(waitForFpsNow(info, 25));
    QVERIFY(player()->isPlaying());
}

void tst_MediaInfoDesktop::decoderPriorityIsTheOrderGiven_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("tried"); // the hardware decoders that were tried, in order
    QTest::newRow("vaapi;ffmpeg") << QStringList{QStringLiteral("vaapi"), QStringLiteral("ffmpeg")}
                                  << QStringList{QStringLiteral("VAAPI")};
    QTest::newRow("vdpau;vaapi;ffmpeg")
        << QStringList{QStringLiteral("vdpau"), QStringLiteral("vaapi"), QStringLiteral("ffmpeg")}
        << QStringList{QStringLiteral("VDPAU"), QStringLiteral("VAAPI")};
    QTest::newRow("hw;ffmpeg, the default")
        << QStringList{QStringLiteral("hw"), QStringLiteral("ffmpeg")}
        << QStringList{QStringLiteral("VAAPI"), QStringLiteral("VDPAU"), QStringLiteral("CUDA")};
    QTest::newRow("ffmpeg;vaapi") << QStringList{QStringLiteral("ffmpeg"), QStringLiteral("vaapi")}
                                  << QStringList();
}

// The order given is the priority: the hardware decoders before FFmpeg are tried in it and
// FFmpeg decodes when none works; the window names the decoder that decodes.
void tst_MediaInfoDesktop::decoderPriorityIsTheOrderGiven()
{
    if (QFileInfo::exists(QStringLiteral("/dev/dri")))
        QSKIP("needs a machine without video decoding hardware");
    QFETCH(QStringList, given);
    QFETCH(QStringList, tried);
    MessageLog log;
    startWindow();
    const QStringList stored = Config::instance().decoderPriorityNames();
    m_window->setVideoDecoderNames(given);
    // The order is this run's: the stored priority stays as the settings have it.
    QCOMPARE(Config::instance().decoderPriorityNames(), stored);
    QVERIFY(startPlaying(m_h264Clip));
    StatisticsView *info = openInfo();
    QVERIFY(info);
    const QString video = QStringLiteral("Video");
    const QString expectedDetail =
        tried.isEmpty()
            ? QString()
            : QStringLiteral("(%1 did not work here)").arg(tried.join(QLatin1String(", ")));
    QTRY_VERIFY2_WITH_TIMEOUT(
        valueOf(info, video, QStringLiteral("Decoder detail")).endsWith(expectedDetail),
        qPrintable(valueOf(info, video, QStringLiteral("Decoder detail"))), kWaitMs);
    QCOMPARE(valueOf(info, video, QStringLiteral("Decoder")), QStringLiteral("FFmpeg"));
    QStringList attempts;
    static const QRegularExpression attempt(QStringLiteral("VeVU: (\\w+) decoding does not work"));
    for (const QString &message : log.debugs())
        if (const QRegularExpressionMatch m = attempt.match(message); m.hasMatch())
            attempts.append(m.captured(1));
    QCOMPARE(attempts, tried);
    QVERIFY(player()->isPlaying());
}

// The time-out and the abort switch apply to the load under way.
void tst_MediaInfoDesktop::loadTimeOutAppliesAtOnce()
{
    SilentServer server;
    QVERIFY(server.isListening());
    MessageBoxWatcher boxes;
    Config::instance().setTimeout(30).setAbortOnTimeout(true);
    startWindow();
    QVERIFY(DesktopInput::activate(m_window.get()));
    QTRY_VERIFY(player());
    QSignalSpy errors(player(), &VeVU::AVPlayer::error);

    // Abort switched off while the load waits: it is not aborted at its time-out.
    Config::instance().setTimeout(2);
    m_window->play(server.url());
    QTRY_COMPARE(player()->mediaStatus(), VeVU::LoadingMedia);
    Config::instance().setAbortOnTimeout(false);
    QTest::qWait(3500);
    QCOMPARE(player()->mediaStatus(), VeVU::LoadingMedia);
    QCOMPARE(errors.size(), 0);

    // Switched on again, with a time-out already passed: aborted at once.
    QElapsedTimer clock;
    clock.start();
    Config::instance().setAbortOnTimeout(true);
    QTRY_COMPARE_WITH_TIMEOUT(player()->mediaStatus(), VeVU::InvalidMedia, 3000);
    QVERIFY(clock.elapsed() < 1500);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().value<VeVU::AVError>().error(), VeVU::AVError::OpenTimedout);
}

// A time-out of 0 means never: the load still waits after the 30 s the player once gave it.
void tst_MediaInfoDesktop::noTimeOutNeverAborts()
{
    SilentServer server;
    MessageBoxWatcher boxes;
    Config::instance().setTimeout(0).setAbortOnTimeout(true);
    startWindow();
    QVERIFY(DesktopInput::activate(m_window.get()));
    QTRY_VERIFY(player());
    QSignalSpy errors(player(), &VeVU::AVPlayer::error);
    m_window->play(server.url());
    QTRY_COMPARE(player()->mediaStatus(), VeVU::LoadingMedia);
    QTest::qWait(31000);
    QCOMPARE(player()->mediaStatus(), VeVU::LoadingMedia);
    QCOMPARE(errors.size(), 0);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_MediaInfoDesktop)
#include "tst_mediainfo_desktop.moc"
