/*
 * Checks how ScreenSaver logs and runs its activity timer when no session bus can be reached. Each
 * test calls enable or disable on the shared instance, then compares the messages caught by a
 * MessageLog or the timers the event dispatcher holds for that object. The instance lives on
 * between tests, and QtTest runs the slots in declaration order, so their order is part of the
 * setup.
 */
#include "MessageLog.h"
#include "ScreenSaver.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QTimerEvent>
#include <QtTest>

namespace {

QList<QAbstractEventDispatcher::TimerInfo> timers()
{
    return QAbstractEventDispatcher::instance()->registeredTimers(&ScreenSaver::instance());
}

} // namespace

// Without a session bus the controller keeps its timer and messages and does nothing else.
class TestScreenSaver : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void enableWithoutDisable();
    void disableStartsOneActivityTimer();
    void enableStopsTheTimer();
    void startStopStart();
    void ticksDoNothingWithoutBus();
};

void TestScreenSaver::initTestCase()
{
    QVERIFY2(!QDBusConnection::sessionBus().isConnected(), "this test needs no session bus");
}

void TestScreenSaver::enableWithoutDisable()
{
    MessageLog log;
    ScreenSaver &saver = ScreenSaver::instance();
    QVERIFY(saver.enable(true));
    // The whole list is compared, and later tests expect no retrieveState line, so this has to be
    // the first test that uses the instance.
    QCOMPARE(log.debugs(),
             (QStringList{"ScreenSaver::retrieveState", "Succeed to enable screen saver (1)"}));
    QVERIFY(log.warnings().isEmpty());
    QVERIFY(timers().isEmpty());
}

void TestScreenSaver::disableStartsOneActivityTimer()
{
    MessageLog log;
    ScreenSaver::instance().disable();
    ScreenSaver::instance().disable();
    QCOMPARE(log.debugs(), (QStringList{"Succeed to enable screen saver (0)",
                                        "Succeed to enable screen saver (0)"}));
    QVERIFY(log.warnings().isEmpty());
    const auto running = timers();
    // Two disable calls in a row must still leave one timer, due every 60000 ms.
    QCOMPARE(running.size(), 1);
    QCOMPARE(running.at(0).interval, 60000);
    // The toolkit turns a coarse timer of a minute into a very coarse one.
    QVERIFY(running.at(0).timerType != Qt::PreciseTimer);
}

void TestScreenSaver::enableStopsTheTimer()
{
    // The timer checked here was left running by disableStartsOneActivityTimer.
    QVERIFY(!timers().isEmpty());
    MessageLog log;
    ScreenSaver::instance().enable();
    QCOMPARE(log.debugs(), QStringList{"Succeed to enable screen saver (1)"});
    QVERIFY(timers().isEmpty());
}

void TestScreenSaver::startStopStart()
{
    ScreenSaver &saver = ScreenSaver::instance();
    saver.disable();
    QCOMPARE(timers().size(), 1);
    saver.enable();
    QVERIFY(timers().isEmpty());
    saver.disable();
    QCOMPARE(timers().size(), 1);
    saver.enable();
}

void TestScreenSaver::ticksDoNothingWithoutBus()
{
    ScreenSaver &saver = ScreenSaver::instance();
    saver.disable();
    QCOMPARE(timers().size(), 1);
    const int activityTimer = timers().at(0).timerId;
    MessageLog log;
    QTimerEvent tick(activityTimer);
    QCoreApplication::sendEvent(&saver, &tick);
    // An id 1000 above the running one plays a timer the controller did not start; neither tick
    // may log anything or replace the timer.
    QTimerEvent other(activityTimer + 1000);
    QCoreApplication::sendEvent(&saver, &other);
    QVERIFY(log.isEmpty());
    QCOMPARE(timers().size(), 1);
    QCOMPARE(timers().at(0).timerId, activityTimer);
    saver.enable();
}

QTEST_GUILESS_MAIN(TestScreenSaver)
#include "tst_screensaver.moc"
