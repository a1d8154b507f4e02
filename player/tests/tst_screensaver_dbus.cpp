#include "MessageLog.h"
#include "ScreenSaver.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QProcess>
#include <QTimerEvent>
#include <QtTest>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

// Stands in for the desktop's screen saver service and records what it was asked.
class FakeScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    bool refuseNext = false;
    uint lastCookie = 0;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls.append(QStringLiteral("Inhibit %1").arg(application));
        if (reason.isEmpty() || refuseNext) {
            refuseNext = false;
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("refused"));
            return 0;
        }
        return ++lastCookie;
    }
    void UnInhibit(uint cookie) { calls.append(QStringLiteral("UnInhibit %1").arg(cookie)); }
};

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
        return {QStringLiteral("Inhibit Player"),
                QStringLiteral("UnInhibit %1").arg(m_fake.lastCookie)};
    }

    QProcess m_daemon;
    QString m_address;
    FakeScreenSaver m_fake;
};

void TestScreenSaverDBus::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Player"));
    qRegisterMetaType<QProcess::ExitStatus>();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    QVERIFY2(m_daemon.waitForStarted(), "dbus-daemon is missing");
    while (!m_daemon.canReadLine())
        QVERIFY2(m_daemon.waitForReadyRead(10000), "dbus-daemon printed no address");
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    QVERIFY(m_address.startsWith(QLatin1String("unix:")));
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());

    QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("fake"));
    QVERIFY(service.isConnected());
    QVERIFY(service.registerObject(kPath, &m_fake, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(kService));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestScreenSaverDBus::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
    m_daemon.terminate();
    QVERIFY(m_daemon.waitForFinished(10000));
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
    QTimerEvent tick(timers.at(0).timerId);
    QCoreApplication::sendEvent(&saver, &tick);
    QTRY_COMPARE(m_fake.calls.size(), 2);
    saver.enable();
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
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    helper.setProcessEnvironment(environment);
    QSignalSpy finished(&helper, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    helper.start(QStringLiteral(EXIT_HELPER), {mode});
    // Waiting through the event loop lets the fake service answer the helper.
    QVERIFY(finished.wait(30000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    const QString output = QString::fromUtf8(helper.readAllStandardError());
    QVERIFY2(output.contains(message), qPrintable(output));
    QTRY_COMPARE(m_fake.calls, inhibits ? inhibitAndRelease() : QStringList());
}

QTEST_GUILESS_MAIN(TestScreenSaverDBus)
#include "tst_screensaver_dbus.moc"
