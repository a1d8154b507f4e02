/*
 * Runs one main window against a private session bus and watches it from a second connection that
 * plays the part of the desktop. A fake screen saver on that connection records each request to
 * hold it off or let it go, while media player calls travel the other way and are judged by the
 * player's state. The clips, the bus and the saver are set up before the window, which all tests
 * then share. Tests therefore clear the record or wait for the file they started, so that traces
 * of an earlier playback are not mistaken for their own.
 */
#include "FakeScreenSaver.h"
#include "MainWindow.h"
#include "PlayList.h"
#include "PrivateSessionBus.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoRenderer.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMessageBox>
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

// The tone has sound but no video stream. QProcess::execute returns a nonzero value when ffmpeg
// fails or cannot be started, so a missing program also makes this false.
bool makeTone(const QString &path)
{
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("sine=frequency=440:duration=3"), path})
           == 0;
}

// Three seconds at 25 frames per second, 75 frames of a single colour. The colour name goes
// straight into ffmpeg's filter text, so it must be one that ffmpeg knows.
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
    void screenSaverIsFreeWhilePausedOrWithoutPicture();
    void mediaKeysDriveTheWindow();
    void metadataCarriesAnEncodedUrl();
    void hugeUriIsElidedInTheMessage();

private:
    QDBusMessage callPlayer(const QString &method, const QVariantList &arguments = {});
    QVariantMap metadata();
    VeVU::AVPlayer *player() const { return m_window->findChild<VeVU::AVPlayer *>(); }

    PrivateSessionBus m_bus;
    FakeScreenSaver m_saver;
    QTemporaryDir m_dir;
    QString m_red;
    QString m_green;
    QString m_spaced;
    QString m_tone;
    // Declared last and so destroyed first, while the bus, the saver and the clips still exist.
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindowDBus::initTestCase()
{
    // On Unix the Qt application object takes over the environment's locale, so this has to come
    // after it. A locale with a decimal comma would change how C functions read and print
    // fractions.
    std::setlocale(LC_NUMERIC, "C");
    // This name turns up in the screen saver's record as "Inhibit Player", so the expected strings
    // below depend on it.
    QCoreApplication::setApplicationName(QStringLiteral("Player"));
    QVERIFY(m_dir.isValid());
    m_red = m_dir.filePath(QStringLiteral("red.mkv"));
    m_green = m_dir.filePath(QStringLiteral("green.mkv"));
    QVERIFY(makeClip(QStringLiteral("red"), m_red));
    QVERIFY(makeClip(QStringLiteral("green"), m_green));
    // The space and the # have to be escaped in a URL; an unescaped # would begin a fragment and
    // cut the name short.
    m_spaced = m_dir.filePath(QStringLiteral("clip two #1.mkv"));
    QVERIFY(makeClip(QStringLiteral("blue"), m_spaced));
    m_tone = m_dir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(makeTone(m_tone));

    const QString failure = m_bus.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QDBusConnection desktop = m_bus.connect(QStringLiteral("desktop"));
    // Exported and named before the window is built, so the very first request already finds a
    // receiver.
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
    // The window goes while the desktop connection is still open, so any request it makes while
    // closing can still be delivered.
    m_window.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
}

// Sends a call as another program on the bus would and hands back the reply, which may be an
// error. Most callers ignore it and poll the player for the effect.
QDBusMessage tst_MainWindowDBus::callPlayer(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kMpris, kMprisPath, kPlayerInterface, method);
    call.setArguments(arguments);
    return PrivateSessionBus::call(QStringLiteral("desktop"), call);
}

// The answer is wrapped twice: the reply holds a D-Bus variant, and that holds a map still in
// marshalled form, which qdbus_cast unpacks. A failed call gives an empty map, so a polling caller
// simply tries again.
QVariantMap tst_MainWindowDBus::metadata()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kMpris, kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kPlayerInterface << QStringLiteral("Metadata");
    const QDBusMessage reply = PrivateSessionBus::call(QStringLiteral("desktop"), get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument map =
        reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    return qdbus_cast<QVariantMap>(map);
}

void tst_MainWindowDBus::screenSaverIsHeldOffWhilePlaying()
{
    m_saver.calls.clear();
    m_window->play(m_red);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), kWaitMs);
    // The whole record is compared, so a second request for the same playback would fail as well.
    QTRY_COMPARE(m_saver.calls, QStringList{QStringLiteral("Inhibit Player")});

    player()->stop();
    // The release must carry the cookie that the saver handed out; any other number would not
    // match the request.
    QTRY_COMPARE(m_saver.calls,
                 (QStringList{QStringLiteral("Inhibit Player"),
                              QStringLiteral("UnInhibit %1").arg(m_saver.lastCookie)}));
}

// The record grows in a fixed order: held at 0, released by the pause at 1, held again at 2,
// released by the tone at 3. QStringList::value() gives an empty string for an index not yet
// filled, so polling ahead is harmless.
void tst_MainWindowDBus::screenSaverIsFreeWhilePausedOrWithoutPicture()
{
    m_saver.calls.clear();
    m_window->play(m_red);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), kWaitMs);
    QTRY_COMPARE(m_saver.calls.size(), 1);
    // Kept now, because the next request replaces lastCookie and the release has to be matched
    // with the first one.
    const uint first = m_saver.lastCookie;
    // A paused picture lets the screen sleep; playing on holds it off again.
    callPlayer(QStringLiteral("Pause"));
    QTRY_COMPARE(m_saver.calls.value(1), QStringLiteral("UnInhibit %1").arg(first));
    callPlayer(QStringLiteral("Play"));
    QTRY_COMPARE(m_saver.calls.value(2), QStringLiteral("Inhibit Player"));
    const uint second = m_saver.lastCookie;

    // Sound alone never holds the screen saver off.
    m_window->play(m_tone);
    // isPlaying() may still be true for the previous clip, so the file name is checked with it.
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && player()->file() == m_tone, kWaitMs);
    QTRY_COMPARE(m_saver.calls.value(3), QStringLiteral("UnInhibit %1").arg(second));
    // Leaves time for an unwanted fifth request to arrive before the count is taken.
    QTest::qWait(300);
    QCOMPARE(m_saver.calls.size(), 4);
    player()->stop();
    QTRY_VERIFY(!player()->isPlaying());
    QCOMPARE(m_saver.calls.size(), 4);
}

void tst_MainWindowDBus::metadataCarriesAnEncodedUrl()
{
    m_window->play(m_spaced);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && player()->file() == m_spaced, kWaitMs);
    // The metadata may trail the start of playback, so it is fetched again until the URL is filled
    // in.
    QTRY_VERIFY(!metadata().value(QStringLiteral("xesam:url")).toString().isEmpty());
    const QString url = metadata().value(QStringLiteral("xesam:url")).toString();
    QCOMPARE(url, QString::fromUtf8(QUrl::fromLocalFile(m_spaced).toEncoded()));
    QVERIFY2(url.endsWith(QLatin1String("/clip%20two%20%231.mkv")), qPrintable(url));
    player()->stop();
    QTRY_VERIFY(!player()->isPlaying());
}

void tst_MainWindowDBus::hugeUriIsElidedInTheMessage()
{
    // Two megabytes of name from a bus client: the error box and the title stay short.
    const QString name = QString(2 * 1024 * 1024, QLatin1Char('n'));
    const QString uri = QStringLiteral("file://") + m_dir.filePath(name + QStringLiteral(".mkv"));
    QString boxText;
    QString title;
    QTimer closer;
    // The modal box runs an event loop of its own, so a timer reads the text and title while it is
    // up and then closes it. The timer starts before the call that leads to the box.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxText = box->text();
            title = m_window->windowTitle();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(20);
    callPlayer(QStringLiteral("OpenUri"), {uri});
    QTRY_VERIFY_WITH_TIMEOUT(!boxText.isEmpty(), kWaitMs);
    QVERIFY2(boxText.size() <= 400, qPrintable(QString::number(boxText.size())));
    // U+2026 is the ellipsis, the sign that the name was shortened in the message.
    QVERIFY(boxText.contains(QChar(0x2026)));
    QVERIFY2(title.size() <= 200, qPrintable(QString::number(title.size())));
    // The end of the name has to survive the shortening, so the file extension stays readable in
    // the title.
    QVERIFY(title.endsWith(QLatin1String("nnn.mkv")));
}

void tst_MainWindowDBus::mediaKeysDriveTheWindow()
{
    auto *list = m_window->findChild<PlayList *>(QStringLiteral("playList"));
    QVERIFY(list);
    list->insert(m_green);
    list->insert(m_red); // row 0: red, row 1: green

    m_window->play(m_red);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && player()->file() == m_red, kWaitMs);
    // An error reply would mean that the window does not offer the method, a clearer failure than
    // a timeout in the next check.
    QCOMPARE(callPlayer(QStringLiteral("Pause")).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(player()->isPaused());
    callPlayer(QStringLiteral("PlayPause"));
    QTRY_VERIFY(!player()->isPaused());

    // Next and previous move through the play list and start through the window.
    callPlayer(QStringLiteral("Next"));
    // From row 0 Next leads to row 1, the green clip, and Previous leads back to red. Waiting for
    // the file as well as for playback tells the new clip from the one it replaces.
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && player()->file() == m_green, kWaitMs);
    QTRY_VERIFY(m_window->windowTitle().endsWith(QLatin1String("green.mkv")));
    callPlayer(QStringLiteral("Previous"));
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && player()->file() == m_red, kWaitMs);

    callPlayer(QStringLiteral("Stop"));
    QTRY_VERIFY(!player()->isPlaying());
}

QTEST_MAIN(tst_MainWindowDBus)
#include "tst_mainwindow_dbus.moc"
