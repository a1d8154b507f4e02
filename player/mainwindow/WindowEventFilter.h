#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Lets the user move a window by dragging it with the left button and reports when the window
// enters or leaves full screen. Never consumes an event.
class WindowEventFilter : public QObject
{
    Q_OBJECT
public:
    explicit WindowEventFilter(QWidget *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void fullscreenChanged();

private:
    QWidget *m_window;
    QPoint m_pressScreenPos; // (0, 0) while no drag is in progress
    QPoint m_pressWindowPos;
};
