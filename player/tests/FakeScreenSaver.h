/*
 * Answers Inhibit and UnInhibit calls and logs them as text in calls, in order of arrival, so a
 * test can compare the whole exchange.
 */
#pragma once

#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QStringList>

// Stands in for the desktop's screen saver service and records what it was asked.
class FakeScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    static QString service() { return QStringLiteral("org.freedesktop.ScreenSaver"); }
    static QString path() { return QStringLiteral("/org/freedesktop/ScreenSaver"); }

    QStringList calls;
    bool refuseNext = false;
    uint lastCookie = 0;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls.append(QStringLiteral("Inhibit %1").arg(application));
        // An empty reason is refused too, and either refusal clears refuseNext.
        if (reason.isEmpty() || refuseNext) {
            refuseNext = false;
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("refused"));
            return 0;
        }
        // Cookies start at 1 and a refusal uses none up: grant, refusal, grant gives 1, then 2.
        return ++lastCookie;
    }
    void UnInhibit(uint cookie) { calls.append(QStringLiteral("UnInhibit %1").arg(cookie)); }
};
