/*
 * Works out whether the engine's X11 and XVideo outputs can be used, and answers with a translated
 * reason, or an empty string when nothing stands in the way. The XVideo check builds on the X11
 * one: it opens its own display connection only after the platform check has passed, and keeps
 * that answer for later calls.
 */
#include "X11Support.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/Xvlib.h>

namespace VeVU {
namespace X11Support {

namespace {

QString trX11(const char *text)
{
    return QCoreApplication::translate("VeVU::X11Support", text);
}

// Counts the adaptors of the default screen that take client images (what the engine's XVideo
// output needs); -1 without the extension.
int imageAdaptorCount(Display *display)
{
    unsigned version = 0, release = 0, request = 0, event = 0, error = 0;
    if (XvQueryExtension(display, &version, &release, &request, &event, &error) != Success)
        return -1;
    unsigned count = 0;
    XvAdaptorInfo *adaptors = nullptr;
    // A failed query counts as no adaptors, so the caller reports it like an empty list; -1 is
    // kept for the missing extension.
    if (XvQueryAdaptors(display, DefaultRootWindow(display), &count, &adaptors) != Success)
        return 0;
    int usable = 0;
    for (unsigned i = 0; i < count; ++i) {
        const char type = adaptors[i].type;
        // Both bits are needed: an adaptor that takes input but only as a video stream, without
        // XvImageMask, is not counted.
        if ((type & XvInputMask) && (type & XvImageMask))
            ++usable;
    }
    if (adaptors)
        XvFreeAdaptorInfo(adaptors);
    return usable;
}

} // namespace

QString x11Problem()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return trX11(QT_TRANSLATE_NOOP("VeVU::X11Support",
                                       "it draws on an X11 display, and this session has none"));
    return QString();
}

QString xvideoProblem()
{
    // Checked on each call, outside the cached part, so no display is opened on another platform.
    const QString x11 = x11Problem();
    if (!x11.isEmpty())
        return x11;
    // Asked once: the X server does not change under a running program.
    static const QString problem = [] {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return trX11(QT_TRANSLATE_NOOP("VeVU::X11Support", "the X display cannot be opened"));
        const int adaptors = imageAdaptorCount(display);
        XCloseDisplay(display);
        if (adaptors < 0)
            return trX11(
                QT_TRANSLATE_NOOP("VeVU::X11Support", "the X server has no XVideo extension"));
        if (adaptors == 0)
            return trX11(QT_TRANSLATE_NOOP("VeVU::X11Support",
                                           "the X server's XVideo extension has no adaptor for "
                                           "video images"));
        return QString();
    }();
    return problem;
}

} // namespace X11Support
} // namespace VeVU
