#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusPendingCallWatcher;

// Keeps the screen saver and display sleep away while a video plays. On Linux it holds an inhibit
// cookie of the desktop's org.freedesktop.ScreenSaver service on the session bus; without a
// session bus it keeps its timer and messages and does nothing else.
class ScreenSaver : public QObject
{
    Q_OBJECT
public:
    static ScreenSaver &instance();

    // true lets the screen saver work again, false keeps it away.
    bool enable(bool yes);

public Q_SLOTS:
    void enable();
    void disable();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    ScreenSaver();
    ~ScreenSaver() override;
    void retrieveState();
    void restoreState();

    void requestInhibit();
    void onInhibitReply(QDBusPendingCallWatcher *watcher);
    void releaseInhibit();
    void releaseInhibitBeforeExit();

    bool m_stateSaved = false;
    bool m_modified = false;
    int m_activityTimerId = 0;
    bool m_holdsCookie = false;
    quint32 m_cookie = 0;
    QDBusPendingCallWatcher *m_pendingInhibit = nullptr;
    QDBusConnection m_bus;
};
