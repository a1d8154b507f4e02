/*
 * Turns a left press and the mouse moves after it into moves of the watched window, and window
 * state changes into a signal for entering or leaving full screen.
 */
#include "WindowEventFilter.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

// As a child of the window the filter is deleted with it; installing it is left to the caller.
WindowEventFilter::WindowEventFilter(QWidget *window) : QObject(window), m_window(window) {}

bool WindowEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Ctrl+drag pans a zoomed picture; the window stays where it is.
        if (mouse->button() == Qt::LeftButton && !(mouse->modifiers() & Qt::ControlModifier)) {
            m_pressScreenPos = mouse->screenPos().toPoint();
            m_pressWindowPos = mouse->localPos().toPoint();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressScreenPos = QPoint();
            m_pressWindowPos = QPoint();
        }
        break;
    case QEvent::MouseMove:
        if (!m_pressScreenPos.isNull() && !m_pressWindowPos.isNull()) {
            const QPoint screenPos = static_cast<QMouseEvent *>(event)->screenPos().toPoint();
            // Moving from (100, 100) to (110, 105) shifts the window by (10, 5); the new position
            // then becomes the reference, so no distance counts twice.
            m_window->move(m_window->pos() + screenPos - m_pressScreenPos);
            m_pressScreenPos = screenPos;
        }
        break;
    case QEvent::WindowStateChange: {
        m_window->updateGeometry();
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        // The current state catches entering, the old state leaving.
        if (m_window->isFullScreen() || (change->oldState() & Qt::WindowFullScreen))
            emit fullscreenChanged();
        break;
    }
    default:
        break;
    }
    return false;
}
