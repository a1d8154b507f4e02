/*
 * Collects Qt messages by installing a process-wide handler in the constructor and putting the
 * former one back in the destructor. The handler is a plain function, so it reaches the living
 * instance through the static pointer in current(). Messages end here and are not passed on to the
 * former handler.
 */
#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records the Qt messages logged while it lives (one instance at a time).
class MessageLog
{
public:
    MessageLog()
    {
        // Set before the handler is installed, so the first message already finds its log; the
        // destructor undoes both in reverse order.
        current() = this;
        m_previous = qInstallMessageHandler(&MessageLog::handle);
    }
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QStringList texts(QtMsgType type) const
    {
        QMutexLocker lock(&m_mutex);
        QStringList result;
        for (const auto &message : m_messages) {
            if (message.first == type)
                result.append(message.second);
        }
        return result;
    }
    // Warnings come before critical messages, whatever order they were logged in.
    QStringList warnings() const { return texts(QtWarningMsg) + texts(QtCriticalMsg); }
    QStringList debugs() const { return texts(QtDebugMsg); }
    bool isEmpty() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages.isEmpty();
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_messages.clear();
    }

private:
    static MessageLog *&current()
    {
        static MessageLog *log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (MessageLog *log = current()) {
            // A message is handled on the thread that logs it, which need not be the one reading
            // the list.
            QMutexLocker lock(&log->m_mutex);
            log->m_messages.append(qMakePair(type, text));
        }
    }

    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<QPair<QtMsgType, QString>> m_messages;
};
