#pragma once

#include "QOptions.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

// What the command line asks of the main window at start-up.
struct StartupPlan {
    QString rendererName;
    QSize size;
    bool hasX = false;
    bool hasY = false;
    QPoint requestedPosition; // the coordinates of hasX and hasY only
    bool fullScreen = false;
    bool hasAudioBackends = false;
    QStringList audioBackends;
    QStringList decoderNames; // empty: keep the stored priority
    QStringList files;        // -f first, then every file argument, in their order

    // `arguments` are the raw process arguments, the executable first.
    static StartupPlan fromOptions(const QOptions &options, const QStringList &arguments);
    // Where to move a window that is at `current`: only the coordinates asked for change.
    QPoint position(const QPoint &current) const;
    // The window's frame on `screen` (the available area): the size asked for, shrunk to fit,
    // at the position asked for (else `current`), moved so that the whole frame is on the
    // screen. `frameMargins` is what the window manager adds around the contents.
    QRect placement(const QPoint &current, const QRect &screen, const QMargins &frameMargins) const;
};

// A relative file name made absolute against `workingDir`; URLs and absolute paths are kept.
// Start-up changes the working directory, so names from the command line are fixed first.
QString absoluteMediaPath(const QString &file, const QString &workingDir);
// "a;b,c" gives a and b,c; without ';' the list is split at ','. Empty parts are dropped.
QStringList splitAudioBackends(const QString &text);
