/*
 * Turns file-open events sent to the application object into play calls on a target; events of any
 * other watched object or type pass through unhandled.
 */
#include "AppEventFilter.h"

#include <QCoreApplication>
#include <QFileOpenEvent>
#include <QUrl>

namespace {
// Windows' activation event, logged to follow activation problems there.
constexpr int winEventAct = 132;
} // namespace

AppEventFilter::AppEventFilter(QObject *target, QObject *parent) : QObject(parent), m_target(target)
{}

bool AppEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != QCoreApplication::instance())
        return false;
    if (event->type() == winEventAct) {
        qDebug("QEvent::WinEventAct");
        return false;
    }
    if (event->type() != QEvent::FileOpen)
        return false;
    // The pointer turns null once the target is destroyed; the request is then consumed without
    // playing.
    if (m_target) {
        const QUrl url = static_cast<QFileOpenEvent *>(event)->url();
        QMetaObject::invokeMethod(m_target, "play", Q_ARG(QUrl, url));
    }
    return true;
}
