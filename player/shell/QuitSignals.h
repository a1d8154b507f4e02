#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl+C, a closed terminal) into a signal in
// the event loop, so the program ends the way closing its window does and saves everything.
// The handler only writes to a pipe; a second signal while ending ends the process at once.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void quitRequested(int signalNumber);

private:
    void onSignal();

    QSocketNotifier *m_notifier = nullptr;
};
