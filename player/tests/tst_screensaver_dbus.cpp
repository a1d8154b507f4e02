/*
 * Follows the D-Bus calls ScreenSaver makes, as a fake service records them on a private bus.
 * initTestCase starts the bus and exports the fake; the tests then drive enable and disable and
 * wait until the recorded calls match. Calls and replies travel through the event loop, so the
 * checks retry instead of comparing once. The exit test runs a separate helper process against the
 * same bus to see which calls remain when a program ends.
 */
#include "FakeScreenSaver.h"
#include "MessageLog.h"
#include "PrivateSessionBus.h"
#include "ScreenSaver.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QProcess>
#include <QTimerEvent>
#include <QtTest>

namespace {

const QString kService = FakeScreenSaver::service();
const QString kPath = FakeScreenSaver::path();

} // namespace

// Runs against a private session bus with a fake screen saver service on its own connection.
class TestScreenSaverDBus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void disableInhibitsAndEnableReleases();
    void disableTwiceInhibitsOnce();
    void enableBeforeTheReply();
    void tickRetriesARefusedInhibit();
    void exit_data();
    void exit();

private:
    QStringList inhibitAndRelease() const
    {
        // The cookie is read on each call, so a retried comparison picks up the one from the
        // latest inhibit.
        return {QStringLiteral("Inhibit Player"),
                QStringLiteral("UnInhibit %1").arg(m_fake.lastCookie)};
    }

    PrivateSessionBus m_bus;
    FakeScreenSaver m_fake;
};

void TestScreenSaverDBus::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Player"));
    // QSignalSpy can record the exit status argument of QProcess::finished only if its type is
    // registered.
    qRegisterMetaType<QProcess::ExitStatus>();
    const QString failure = m_bus.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // sessionBus() hands out one shared connection, so the fake gets a connection of its own and
    // the calls really cross the bus.
    QDBusConnection service = m_bus.connect(QStringLiteral("fake"));
    QVERIFY(service.isConnected());
    QVERIFY(service.registerObject(kPath, &m_fake, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(kService));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestScreenSaverDBus::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
}

void TestScreenSaverDBus::init()
{
    m_fake.calls.clear();
}

void TestScreenSaverDBus::disableInhibitsAndEnableReleases()
{
    ScreenSaver &saver = ScreenSaver::instance();
    saver.disable();
    QTRY_COMPARE(m_fake.calls, QStringList{"Inhibit Player"});
    saver.enable();
    QTRY_COMPARE(m_fake.calls, inhibitAndRelease());
}

void TestScreenSaverDBus::disableTwiceInhibitsOnce()
{
    ScreenSaver &saver = ScreenSaver::instance();
    saver.disable();
    saver.disable();
    QTRY_COMPARE(m_fake.calls.size(), 1);
    saver.disable();
    saver.enable();
    // A second request would have arrived before the release.
    QTRY_COMPARE(m_fake.calls, inhibitAndRelease());
}

void TestScreenSaverDBus::enableBeforeTheReply()
{
    ScreenSaver &saver = ScreenSaver::instance();
    // The test does not return to the event loop between the two calls, so the release is asked
    // for before the cookie has been received. It still has to follow the inhibit.
    saver.disable();
    saver.enable();
    QTRY_COMPARE(m_fake.calls, inhibitAndRelease());
}

void TestScreenSaverDBus::tickRetriesARefusedInhibit()
{
    ScreenSaver &saver = ScreenSaver::instance();
    MessageLog log;
    m_fake.refuseNext = true;
    saver.disable();
    QTRY_VERIFY(log.debugs().contains("ScreenSaver: inhibit request failed: refused"));
    QCOMPARE(m_fake.calls, QStringList{"Inhibit Player"});

    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&saver);
    QCOMPARE(timers.size(), 1);
    // The tick is sent by hand, so the test need not wait for the real timer.
    QTimerEvent tick(timers.at(0).timerId);
    QCoreApplication::sendEvent(&saver, &tick);
    QTRY_COMPARE(m_fake.calls.size(), 2);
    saver.enable();
    // The refused request, the retry and one release make three calls.
    QTRY_COMPARE(m_fake.calls, (QStringList{"Inhibit Player"} + inhibitAndRelease()));
    QVERIFY(log.warnings().isEmpty());
}

void TestScreenSaverDBus::exit_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("inhibits");
    QTest::addColumn<QString>("message");
    QTest::newRow("quit while playing")
        << "disable" << true << "ScreenSaver::restoreState: no data, doing nothing";
    QTest::newRow("never used") << "untouched" << false
                                << "ScreenSaver::restoreState: state did not change, doing nothing";
}

void TestScreenSaverDBus::exit()
{
    QFETCH(QString, mode);
    QFETCH(bool, inhibits);
    QFETCH(QString, message);

    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    helper.setProcessEnvironment(environment);
    // The spy is connected before the start so that an early end is not missed.
    QSignalSpy finished(&helper, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    helper.start(QStringLiteral(EXIT_HELPER), {mode});
    // Waiting through the event loop lets the fake service answer the helper.
    QVERIFY(finished.wait(30000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    const QString output = QString::fromUtf8(helper.readAllStandardError());
    QVERIFY2(output.contains(message), qPrintable(output));
    // For the untouched helper the expected list is empty, so a call recorded by then fails the
    // row.
    QTRY_COMPARE(m_fake.calls, inhibits ? inhibitAndRelease() : QStringList());
}

QTEST_GUILESS_MAIN(TestScreenSaverDBus)
#include "tst_screensaver_dbus.moc"
