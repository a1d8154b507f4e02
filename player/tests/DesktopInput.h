#pragma once

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Real input for tests that run inside desktop_session.sh: xdotool sends XTest events to the X
// server, so they travel the whole way a person's mouse and keys do (the window manager, focus,
// grabs, Qt's event delivery). Each call returns once xdotool is done and the events arrived.
namespace DesktopInput {

inline bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return false;
    // Let the X server deliver and Qt dispatch what was sent.
    QTest::qWait(50);
    QApplication::processEvents();
    return true;
}

inline QString number(int value)
{
    return QString::number(value);
}

// Raises and focuses the top-level window of `widget` through the window manager.
inline bool activate(QWidget *widget)
{
    QWidget *window = widget->window();
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 10000))
        return false;
    if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                  number(int(window->winId()))}))
        return false;
    return QTest::qWaitForWindowActive(window, 10000);
}

inline bool moveTo(QPoint global)
{
    // Not --sync: it waits for a motion event, and a move onto the point the pointer is at
    // already makes none.
    if (!xdotool({QStringLiteral("mousemove"), number(global.x()), number(global.y())}))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (QCursor::pos() != global && clock.elapsed() < 5000)
        QTest::qWait(10);
    return QCursor::pos() == global;
}

// Moves onto the point of `widget` (its own coordinates, the middle by default).
inline bool moveTo(QWidget *widget, QPoint local = QPoint(-1, -1))
{
    if (local == QPoint(-1, -1))
        local = widget->rect().center();
    return moveTo(widget->mapToGlobal(local));
}

inline bool press(int button = 1)
{
    return xdotool({QStringLiteral("mousedown"), number(button)});
}

inline bool release(int button = 1)
{
    return xdotool({QStringLiteral("mouseup"), number(button)});
}

inline bool click(QWidget *widget, QPoint local = QPoint(-1, -1), int button = 1, int repeat = 1)
{
    return moveTo(widget, local)
           && xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), number(repeat),
                       number(button)});
}

// A drag with the left button from `from` to `to` in `steps` moves, as one xdotool run: once a
// drag starts, this process sits in the drag's own event loop until the button is released, so
// the whole gesture must be under way before that loop starts. True when it ran through.
inline bool drag(QPoint from, QPoint to, int steps = 8)
{
    QStringList gesture{QStringLiteral("mousemove"), number(from.x()), number(from.y()),
                        QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = from + (to - from) * step / steps;
        gesture << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove")
                << number(at.x()) << number(at.y());
    }
    gesture << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup")
            << QStringLiteral("1");
    QProcess xdotool;
    xdotool.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), gesture);
    if (!xdotool.waitForStarted())
        return false;
    QElapsedTimer clock;
    clock.start();
    while (xdotool.state() != QProcess::NotRunning && clock.elapsed() < 10000)
        QTest::qWait(20);
    return xdotool.state() == QProcess::NotRunning && xdotool.exitCode() == 0;
}

// Keys by their X names ("space", "f", "ctrl+o", "Escape"), to whatever has the focus.
inline bool key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

inline bool keyDown(const QString &keys)
{
    return xdotool({QStringLiteral("keydown"), keys});
}

inline bool keyUp(const QString &keys)
{
    return xdotool({QStringLiteral("keyup"), keys});
}

inline bool type(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// What the X server shows under `widget` right now (its native window or its area of the
// top level), as a person would see it.
inline QImage screenOf(QWidget *widget)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()
        ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
        .toImage();
}

} // namespace DesktopInput
