#include "ScreenSaver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimerEvent>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
constexpr int kActivityIntervalMs = 60000;
// A hung service must neither keep a request pending for long nor hold the process at exit.
constexpr int kCallTimeoutMs = 3000;

QDBusMessage inhibitCall()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << ScreenSaver::tr("Playing a video");
    return call;
}

QDBusMessage unInhibitCall(quint32 cookie)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    return call;
}

} // namespace

ScreenSaver &ScreenSaver::instance()
{
    static ScreenSaver screenSaver;
    return screenSaver;
}

ScreenSaver::ScreenSaver() : m_bus(QDBusConnection::sessionBus())
{
    retrieveState();
    // The bus connections close with the application object, before this object is destroyed.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ScreenSaver::releaseInhibitBeforeExit);
}

ScreenSaver::~ScreenSaver()
{
    restoreState();
}

void ScreenSaver::retrieveState()
{
    qDebug("ScreenSaver::retrieveState");
}

void ScreenSaver::restoreState()
{
    if (!m_modified)
        qDebug("ScreenSaver::restoreState: state did not change, doing nothing");
    else if (!m_stateSaved)
        qWarning("ScreenSaver::restoreState: no data, doing nothing");
    // Without the application object the bus is gone; the service then drops the inhibition of
    // the vanished client by itself.
    if (QCoreApplication::instance())
        releaseInhibitBeforeExit();
}

bool ScreenSaver::enable(bool yes)
{
    if (yes) {
        if (m_activityTimerId > 0) {
            killTimer(m_activityTimerId);
            m_activityTimerId = 0;
        }
        releaseInhibit();
    } else {
        if (m_activityTimerId <= 0)
            m_activityTimerId = startTimer(kActivityIntervalMs, Qt::CoarseTimer);
        requestInhibit();
    }
    m_modified = true;
    qDebug("Succeed to enable screen saver (%d)", yes ? 1 : 0);
    return true;
}

void ScreenSaver::enable()
{
    enable(true);
}

void ScreenSaver::disable()
{
    enable(false);
}

void ScreenSaver::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_activityTimerId)
        return;
    // Retries an inhibit request that failed, for example before the service was running.
    requestInhibit();
}

void ScreenSaver::requestInhibit()
{
    if (m_holdsCookie || m_pendingInhibit || !m_bus.isConnected())
        return;
    m_pendingInhibit =
        new QDBusPendingCallWatcher(m_bus.asyncCall(inhibitCall(), kCallTimeoutMs), this);
    connect(m_pendingInhibit, &QDBusPendingCallWatcher::finished, this,
            &ScreenSaver::onInhibitReply);
}

void ScreenSaver::onInhibitReply(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    if (watcher != m_pendingInhibit)
        return;
    m_pendingInhibit = nullptr;
    const QDBusPendingReply<quint32> reply = *watcher;
    if (reply.isError()) {
        qDebug("ScreenSaver: inhibit request failed: %s", qUtf8Printable(reply.error().message()));
        return;
    }
    m_cookie = reply.value();
    m_holdsCookie = true;
    // Playback may have stopped while the request was on its way.
    if (m_activityTimerId <= 0)
        releaseInhibit();
}

void ScreenSaver::releaseInhibit()
{
    if (!m_holdsCookie)
        return;
    m_holdsCookie = false;
    m_bus.asyncCall(unInhibitCall(m_cookie), kCallTimeoutMs);
}

void ScreenSaver::releaseInhibitBeforeExit()
{
    if (m_pendingInhibit) {
        QDBusPendingCallWatcher *pending = m_pendingInhibit;
        pending->waitForFinished();
        onInhibitReply(pending);
    }
    if (!m_holdsCookie)
        return;
    m_holdsCookie = false;
    // Blocking, so the release is delivered before the connection closes.
    m_bus.call(unInhibitCall(m_cookie), QDBus::Block, kCallTimeoutMs);
}
