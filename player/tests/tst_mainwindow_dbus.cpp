#include "FakeScreenSaver.h"
#include "MainWindow.h"
#include "PlayList.h"
#include "PrivateSessionBus.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoRenderer.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <memory>

namespace {

constexpr int kWaitMs = 15000;
const QString kMpris = QStringLiteral("org.mpris.MediaPlayer2.KYRPlayer");
const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

bool makeClip(const QString &colour, const QString &path)
{
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("color=c=%1:s=160x120:r=25:d=3").arg(colour),
                              QStringLiteral("-c:v"), QStringLiteral("mpeg4"), path})
           == 0;
}

} // namespace

// The real window on a private session bus: what the desktop sees of a playback (the screen
// saver held off while it runs) and what media keys and applets can do with it.
class tst_MainWindowDBus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void screenSaverIsHeldOffWhilePlaying();
    void mediaKeysDriveTheWindow();

private:
    QDBusMessage callPlayer(const QString &method);
    VeVU::AVPlayer *player() const { return m_window->findChild<VeVU::AVPlayer *>(); }

    PrivateSessionBus m_bus;
    FakeScreenSaver m_saver;
    QTemporaryDir m_dir;
    QString m_red;
    QString m_green;
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindowDBus::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName(QStringLiteral("Player"));
    QVERIFY(m_dir.isValid());
    m_red = m_dir.filePath(QStringLiteral("red.mkv"));
    m_green = m_dir.filePath(QStringLiteral("green.mkv"));
    QVERIFY(makeClip(QStringLiteral("red"), m_red));
    QVERIFY(makeClip(QStringLiteral("green"), m_green));

    const QString failure = m_bus.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QDBusConnection desktop = m_bus.connect(QStringLiteral("desktop"));
    QVERIFY(
        desktop.registerObject(FakeScreenSaver::path(), &m_saver, QDBusConnection::ExportAllSlots));
    QVERIFY(desktop.registerService(FakeScreenSaver::service()));

    m_window = std::make_unique<MainWindow>();
    m_window->setProperty("rendererId", VeVU::VideoRendererId_Widget);
    m_window->setAudioBackends({QStringLiteral("null")});
    m_window->resize(320, 300);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(player());
}

void tst_MainWindowDBus::cleanupTestCase()
{
    m_window.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
}

QDBusMessage tst_MainWindowDBus::callPlayer(const QString &method)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kMpris, kMprisPath, kPlayerInterface, method);
    return PrivateSessionBus::call(QStringLiteral("desktop"), call);
}

void tst_MainWindowDBus::screenSaverIsHeldOffWhilePlaying()
{
    m_saver.calls.clear();
    m_window->play(m_red);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), kWaitMs);
    QTRY_COMPARE(m_saver.calls, QStringList{QStringLiteral("Inhibit Player")});

    player()->stop();
    QTRY_COMPARE(m_saver.calls,
                 (QStringList{QStringLiteral("Inhibit Player"),
                              QStringLiteral("UnInhibit %1").arg(m_saver.lastCookie)}));
}

void tst_MainWindowDBus::mediaKeysDriveTheWindow()
{
    auto *list = m_window->findChild<PlayList *>(QStringLiteral("playList"));
    QVERIFY(list);
    list->insert(m_green);
    list->insert(m_red); // row 0: red, row 1: green

    m_window->play(m_red);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && player()->file() == m_red, kWaitMs);
    QCOMPARE(callPlayer(QStringLiteral("Pause")).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(player()->isPaused());
    callPlayer(QStringLiteral("PlayPause"));
    QTRY_VERIFY(!player()->isPaused());

    // Next and previous move through the play list and start through the window.
    callPlayer(QStringLiteral("Next"));
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && player()->file() == m_green, kWaitMs);
    QTRY_VERIFY(m_window->windowTitle().endsWith(QLatin1String("green.mkv")));
    callPlayer(QStringLiteral("Previous"));
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && player()->file() == m_red, kWaitMs);

    callPlayer(QStringLiteral("Stop"));
    QTRY_VERIFY(!player()->isPlaying());
}

QTEST_MAIN(tst_MainWindowDBus)
#include "tst_mainwindow_dbus.moc"
