#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QString>

// A session bus of the test's own: starts dbus-daemon and points the process's session bus at
// it, so services registered by the code under test are reachable and nothing leaks outside.
class PrivateSessionBus
{
public:
    PrivateSessionBus() = default;
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;
    ~PrivateSessionBus()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }

    // Returns an empty text on success, else why the bus is not there.
    QString start()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted())
            return QStringLiteral("dbus-daemon is missing");
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(10000))
                return QStringLiteral("dbus-daemon printed no address");
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        if (!m_address.startsWith(QLatin1String("unix:")))
            return QStringLiteral("unexpected bus address ") + m_address;
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        return QDBusConnection::sessionBus().isConnected()
                   ? QString()
                   : QStringLiteral("the session bus does not connect");
    }

    QString address() const { return m_address; }

    // A second connection to the same bus, as another program on the desktop has.
    QDBusConnection connect(const QString &name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

    // Calls over the named connection while this thread's event loop keeps running: the
    // services under test answer on the thread the test runs on.
    static QDBusMessage call(const QString &connection, const QDBusMessage &message)
    {
        QDBusPendingCall pending = QDBusConnection(connection).asyncCall(message);
        QDBusPendingCallWatcher watcher(pending);
        QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
        if (!watcher.isFinished())
            done.wait(10000);
        return pending.reply();
    }

private:
    QProcess m_daemon;
    QString m_address;
};
