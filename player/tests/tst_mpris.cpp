/*
 * Starts a private session bus, encodes a short test clip and drives a real player through its
 * media player service with D-Bus messages from a second connection. Each test gets a new player
 * and service from init(), while the bus, the clip and the signal listener are set up once and
 * shared. Requests leave through send() on the client connection. Results come back by three
 * paths: the reply, the signals kept by the listener, and the player's own state. Effects on the
 * engine may come after the reply, so most of them are polled with a timeout.
 */
#include "MprisService.h"
#include "PrivateSessionBus.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");

} // namespace

// Records the media player signals a desktop client would see.
class BusListener : public QObject
{
    Q_OBJECT
public:
    // Change maps of the player interface in the order they arrived, one entry per signal. init()
    // empties the list for each test.
    QList<QVariantMap> changes;
    // Positions carried by Seeked, in microseconds. Tests use the size as a count of completed
    // seeks.
    QList<qlonglong> seeks;

public Q_SLOTS:
    // The Properties interface sends one signal for whichever interface changed, so changes of the
    // root interface are filtered out here. The list of invalidated names is ignored, so a
    // property has to be sent with its value to be recorded.
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                             const QStringList &)
    {
        if (interface == kPlayerInterface)
            changes.append(changed);
    }
    void onSeeked(qlonglong position) { seeks.append(position); }

public:
    // Looks through the whole history since init(), not just the latest map. It shows that a value
    // was announced at some point in the test, not that it is still current.
    bool sawChange(const QString &name, const QVariant &value) const
    {
        for (const QVariantMap &c : changes)
            if (c.contains(name) && c.value(name) == value)
                return true;
        return false;
    }
};

// A client on its own connection of a private session bus drives a real player through the
// service, as a desktop applet or media key daemon would.
class TestMpris : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void identityAndSchemes();
    void playbackCallsChangeTheEngine();
    void seekAndSetPosition();
    void rateAndVolume();
    void windowRequests();
    void secondInstanceTakesASuffix();

private:
    QVariant property(const QString &interface, const QString &name);
    bool setProperty(const QString &name, const QVariant &value);
    QDBusMessage call(const QString &method, const QVariantList &args = {});
    QDBusMessage send(const QDBusMessage &msg);
    void startClip();

    // Declared first, so it is destroyed after the other members.
    PrivateSessionBus m_bus;
    QTemporaryDir m_dir;
    QString m_clip;
    // Player and service are created in init() and deleted in cleanup(), so the pointers are valid
    // only while a test function runs.
    VeVU::AVPlayer *m_player = nullptr;
    MprisService *m_service = nullptr;
    BusListener m_listener;
};

void TestMpris::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath(QStringLiteral("clip.mkv"));
    // Six seconds at 25 frames per second make 150 frames. The -g 5 option puts a keyframe at most
    // 5 frames, or 200 ms, after the last one, which gives seeks a nearby place to start decoding.
    const int rc = QProcess::execute(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc=size=160x120:rate=25:duration=6"), QStringLiteral("-c:v"),
         QStringLiteral("mpeg4"), QStringLiteral("-g"), QStringLiteral("5"), m_clip});
    QCOMPARE(rc, 0);

    // start() returns the reason of a failure, so an empty string is success. The bus has to run
    // before the client connects and before init() registers a service on it.
    const QString failure = m_bus.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QDBusConnection client = m_bus.connect(QStringLiteral("client"));
    QVERIFY(client.isConnected());
    // An empty service name matches any sender. The subscription is made once and keeps working
    // when each test registers a new service.
    QVERIFY(client.connect(QString(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), &m_listener,
                           SLOT(onPropertiesChanged(QString, QVariantMap, QStringList))));
    QVERIFY(client.connect(QString(), kPath, kPlayerInterface, QStringLiteral("Seeked"),
                           &m_listener, SLOT(onSeeked(qlonglong))));
}

void TestMpris::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

// Runs before each test function. The service needs the player at construction, so the player
// comes first, and the null audio backend is chosen before anything is played.
void TestMpris::init()
{
    m_player = new VeVU::AVPlayer;
    m_player->audio()->setBackends({QStringLiteral("null")});
    m_service = new MprisService(m_player);
    QVERIFY(m_service->registerOnBus());
    // The first service gets the name without a suffix. The other helpers ask serviceName() for
    // the address, so they follow whatever name was taken.
    QCOMPARE(m_service->serviceName(), QStringLiteral("org.mpris.MediaPlayer2.KYRPlayer"));
    // The listener outlives the single test. Without this, a "Playing" left by an earlier test
    // would satisfy sawChange() at once.
    m_listener.changes.clear();
    m_listener.seeks.clear();
}

void TestMpris::cleanup()
{
    // The service was built on the player, so it has to go first.
    delete m_service;
    delete m_player;
}

// Reads through the bus and not from the service object, so the value passes through the same
// conversion a client sees. An error reply gives an invalid variant, which converts to an empty
// string, 0 or false.
QVariant TestMpris::property(const QString &interface, const QString &name)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(
        m_service->serviceName(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    msg << interface << name;
    QDBusMessage reply = send(msg);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Writes a property of the player interface. Set takes its value as a D-Bus variant, hence the
// QDBusVariant wrapper. True means that the service accepted the call; callers still poll the
// player for the effect.
bool TestMpris::setProperty(const QString &name, const QVariant &value)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(
        m_service->serviceName(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Set"));
    msg << kPlayerInterface << name << QVariant::fromValue(QDBusVariant(value));
    return send(msg).type() == QDBusMessage::ReplyMessage;
}

// Calls a method of the player interface only; root methods such as Raise need a message of their
// own. The C++ types of the arguments decide the D-Bus signature, which is why callers write
// qlonglong(...) for positions and not a plain int.
QDBusMessage TestMpris::call(const QString &method, const QVariantList &args)
{
    QDBusMessage msg =
        QDBusMessage::createMethodCall(m_service->serviceName(), kPath, kPlayerInterface, method);
    msg.setArguments(args);
    return send(msg);
}

QDBusMessage TestMpris::send(const QDBusMessage &msg)
{
    return PrivateSessionBus::call(QStringLiteral("client"), msg);
}

// Plays the clip and waits up to ten seconds for the start. wait() counts only signals that arrive
// while it runs, so this relies on started coming from the event loop and not from inside play().
void TestMpris::startClip()
{
    QSignalSpy started(m_player, &VeVU::AVPlayer::started);
    m_player->play(m_clip);
    QVERIFY(started.wait(10000));
}

// No clip is started here, so these values have to be right on an idle player, with the status at
// Stopped.
void TestMpris::identityAndSchemes()
{
    QCOMPARE(property(kRootInterface, QStringLiteral("Identity")).toString(),
             QStringLiteral("KYR Player"));
    QCOMPARE(property(kRootInterface, QStringLiteral("DesktopEntry")).toString(),
             QStringLiteral("org.kyrplayer.Player"));
    const QStringList schemes =
        property(kRootInterface, QStringLiteral("SupportedUriSchemes")).toStringList();
    QVERIFY(schemes.contains(QStringLiteral("file")));
    QVERIFY(schemes.contains(QStringLiteral("https")));
    const QStringList types =
        property(kRootInterface, QStringLiteral("SupportedMimeTypes")).toStringList();
    QVERIFY(types.contains(QStringLiteral("video/x-matroska")));
    QVERIFY(types.contains(QStringLiteral("video/x-kyr")));
    QCOMPARE(property(kPlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
             QStringLiteral("Stopped"));
    // The same limit to which rateAndVolume() expects a request of 50 to be cut.
    QCOMPARE(property(kPlayerInterface, QStringLiteral("MaximumRate")).toDouble(), 20.0);
}

void TestMpris::playbackCallsChangeTheEngine()
{
    startClip();
    QTRY_VERIFY(m_listener.sawChange(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")));
    // The map arrives as a packed D-Bus argument inside the variant, so qdbus_cast has to unpack
    // it.
    const QVariantMap meta =
        qdbus_cast<QVariantMap>(property(kPlayerInterface, QStringLiteral("Metadata")));
    // The ffmpeg command sets no title, so the file name is expected in its place.
    QCOMPARE(meta.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("clip.mkv"));
    QCOMPARE(meta.value(QStringLiteral("xesam:url")).toString(),
             QUrl::fromLocalFile(m_clip).toString());
    // Lengths are in microseconds: 6 s is 6000000, and the result may be off by less than 0.1 s.
    QVERIFY(qAbs(meta.value(QStringLiteral("mpris:length")).toLongLong() - 6000000) < 100000);
    QVERIFY(!meta.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path().isEmpty());

    QCOMPARE(call(QStringLiteral("Pause")).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(m_player->isPaused());
    QTRY_VERIFY(m_listener.sawChange(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")));
    // PlayPause is tried in both directions, which leaves the player paused so that Play has
    // something to resume.
    call(QStringLiteral("PlayPause"));
    QTRY_VERIFY(!m_player->isPaused());
    call(QStringLiteral("PlayPause"));
    QTRY_VERIFY(m_player->isPaused());
    call(QStringLiteral("Play"));
    QTRY_VERIFY(!m_player->isPaused());

    call(QStringLiteral("Stop"));
    QTRY_VERIFY(!m_player->isPlaying());
    QTRY_VERIFY(m_listener.sawChange(QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")));
    // With nothing loaded after Stop there is nothing to seek in.
    QCOMPARE(property(kPlayerInterface, QStringLiteral("CanSeek")).toBool(), false);
}

void TestMpris::seekAndSetPosition()
{
    startClip();
    // Paused playback keeps the position still, so the tolerances below have to cover only the
    // seek itself. 80 ms is two frames of 40 ms.
    m_player->pause(true);
    QTRY_VERIFY(m_player->isPaused());

    // Seek takes an offset, not a position. The clip has only just begun, so 3 s forward should
    // end close to 3 s.
    call(QStringLiteral("Seek"), {qlonglong(3000000)});
    QTRY_COMPARE(m_listener.seeks.size(), 1);
    QVERIFY(qAbs(m_listener.seeks.first() - 3000000) <= 80000);
    QVERIFY(qAbs(property(kPlayerInterface, QStringLiteral("Position")).toLongLong() - 3000000)
            <= 80000);

    const QVariantMap meta =
        qdbus_cast<QVariantMap>(property(kPlayerInterface, QStringLiteral("Metadata")));
    const QDBusObjectPath track =
        meta.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    // SetPosition is absolute: from about 3 s this goes back to 1 s. It must carry the id of the
    // current track, which is why the metadata is read first.
    call(QStringLiteral("SetPosition"), {QVariant::fromValue(track), qlonglong(1000000)});
    QTRY_COMPARE(m_listener.seeks.size(), 2);
    QVERIFY(qAbs(m_listener.seeks.last() - 1000000) <= 80000);

    // A stale track id, a negative or a too-large position are ignored, as clients expect.
    call(
        QStringLiteral("SetPosition"),
        {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/other/track"))), qlonglong(4000000)});
    call(QStringLiteral("SetPosition"), {QVariant::fromValue(track), qlonglong(-5)});
    // 60 s lies far beyond the 6 s clip.
    call(QStringLiteral("SetPosition"), {QVariant::fromValue(track), qlonglong(60000000)});
    // Nothing signals an ignored call, so the test gives a wrong seek 300 ms to show up before it
    // checks that the count is still 2.
    QTest::qWait(300);
    QCOMPARE(m_listener.seeks.size(), 2);
    // The player counts in milliseconds and D-Bus in microseconds, so 1000 here is the 1000000 set
    // above.
    QVERIFY(qAbs(m_player->position() - 1000) <= 80);
}

void TestMpris::rateAndVolume()
{
    startClip();
    struct Case {
        double requested;
        double applied;
    };
    // Requests outside 0.01 to 20 are moved to the nearest limit: 0.001 becomes 0.01 and 50
    // becomes 20. The signal has to carry the applied rate, not the requested one.
    const Case cases[] = {{2.0, 2.0}, {0.001, 0.01}, {50.0, 20.0}, {1.0, 1.0}};
    for (const Case &c : cases) {
        QVERIFY(setProperty(QStringLiteral("Rate"), c.requested));
        QTRY_COMPARE(m_player->speed(), c.applied);
        QTRY_VERIFY(m_listener.sawChange(QStringLiteral("Rate"), c.applied));
    }
    // Zero is not raised to 0.01 like other small rates; it means pause.
    QVERIFY(setProperty(QStringLiteral("Rate"), 0.0));
    QTRY_VERIFY(m_player->isPaused());

    QVERIFY(setProperty(QStringLiteral("Volume"), 0.5));
    QTRY_COMPARE(m_player->audio()->volume(), 0.5);
    QCOMPARE(property(kPlayerInterface, QStringLiteral("Volume")).toDouble(), 0.5);
}

void TestMpris::windowRequests()
{
    // The service only passes these requests on as signals, so spies take the place of the window.
    QSignalSpy open(m_service, &MprisService::openUriRequested);
    QSignalSpy next(m_service, &MprisService::nextRequested);
    QSignalSpy previous(m_service, &MprisService::previousRequested);
    QSignalSpy raise(m_service, &MprisService::raiseRequested);
    QSignalSpy quit(m_service, &MprisService::quitRequested);

    call(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(m_clip).toString()});
    // This scheme has to be dropped without a signal, so the count stays at 1. It is compared
    // straight after the replies, which means the service has to emit before it answers.
    call(QStringLiteral("OpenUri"), {QStringLiteral("javascript:alert(1)")});
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().first().toUrl(), QUrl::fromLocalFile(m_clip));

    // Without a list to move through, next and previous are refused, as CanGoNext says.
    call(QStringLiteral("Next"));
    QCOMPARE(next.size(), 0);
    m_service->setCanGoNext(true);
    m_service->setCanGoPrevious(true);
    QTRY_VERIFY(m_listener.sawChange(QStringLiteral("CanGoNext"), true));
    call(QStringLiteral("Next"));
    call(QStringLiteral("Previous"));
    QCOMPARE(next.size(), 1);
    QCOMPARE(previous.size(), 1);

    QDBusMessage root = QDBusMessage::createMethodCall(m_service->serviceName(), kPath,
                                                       kRootInterface, QStringLiteral("Raise"));
    send(root);
    send(QDBusMessage::createMethodCall(m_service->serviceName(), kPath, kRootInterface,
                                        QStringLiteral("Quit")));
    QCOMPARE(raise.size(), 1);
    QCOMPARE(quit.size(), 1);
}

void TestMpris::secondInstanceTakesASuffix()
{
    // The service from init() still holds the plain name at this point.
    MprisService second(m_player);
    // Both export the same path on one connection here, so only the name can be checked.
    QDBusConnection::sessionBus().unregisterObject(kPath);
    // The suffix is built from the process id: process 4321 would get ".instance4321". A part of a
    // bus name must not begin with a digit, so the number cannot stand alone.
    QVERIFY(second.registerOnBus());
    QCOMPARE(second.serviceName(), QStringLiteral("org.mpris.MediaPlayer2.KYRPlayer.instance%1")
                                       .arg(QCoreApplication::applicationPid()));
}

QTEST_GUILESS_MAIN(TestMpris)
#include "tst_mpris.moc"
