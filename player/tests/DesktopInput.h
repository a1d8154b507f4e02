#pragma once

#include <QApplication>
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

inline QString number(int value) { return QString::number(value); }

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
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), number(global.x()),
                    number(global.y())});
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

inline bool click(QWidget *widget, QPoint local = QPoint(-1, -1), int button = 1,
                  int repeat = 1)
{
    return moveTo(widget, local) &&
           xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), number(repeat),
                    number(button)});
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
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                    text});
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
