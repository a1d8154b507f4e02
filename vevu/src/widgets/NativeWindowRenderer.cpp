#include "NativeWindowRenderer.h"

#include "X11Support.h"
#include "mpv/EngineProperties.h"
#include "mpv/MpvSession.h"

#include <VeVU/AVPlayer.h>

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QWindow>

namespace VeVU {

NativeWindowRenderer::NativeWindowRenderer(VideoRendererId id, QWidget *parent)
    : QWidget(parent), m_id(id)
{
    m_problem = id == VideoRendererId_XV ? X11Support::xvideoProblem() : X11Support::x11Problem();
    // Only this widget needs a window of its own, not the widgets it is placed in (set first:
    // with a parent the native window is made at once).
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

NativeWindowRenderer::~NativeWindowRenderer()
{
    if (player())
        player()->setRenderer(nullptr);
}

QByteArray NativeWindowRenderer::engineVideoOutput() const
{
    // Without a window of ours the engine would open a window of its own.
    if (!m_givenWindow || !isAvailable())
        return QByteArrayLiteral("null");
    return m_id == VideoRendererId_XV ? QByteArrayLiteral("xv") : QByteArrayLiteral("x11");
}

void NativeWindowRenderer::attachEngine(MpvSession *session, AVPlayer *player)
{
    MpvSession *previous = engine();
    if (previous && previous != session && m_givenWindow) {
        previous->releaseVideoOutput();
        previous->setProperty(EngineProperty::windowId, qint64(-1));
        m_givenWindow = 0;
    }
    VideoRenderer::attachEngine(session, player);
    if (session) {
        // Pointer events must reach this widget (and the player's gestures), not the engine.
        session->setProperty(EngineProperty::inputCursor, false);
        session->setProperty(EngineProperty::cursorAutohide, QStringLiteral("no"));
        giveWindowToEngine();
    }
}

void NativeWindowRenderer::giveWindowToEngine()
{
    MpvSession *session = engine();
    const WId window = internalWinId();
    if (!session || !isAvailable() || !window || window == m_givenWindow)
        return;
    // The engine's output follows this window's size from now on.
    m_givenWindow = window;
    session->setProperty(EngineProperty::windowId, qint64(window));
    session->videoOutputGained(QString::fromLatin1(engineVideoOutput()));
    if (QWindow *handle = windowHandle())
        handle->installEventFilter(this);
    becameReadyForVideo();
}

bool NativeWindowRenderer::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
    case QEvent::Show:
        giveWindowToEngine();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool NativeWindowRenderer::eventFilter(QObject *watched, QEvent *event)
{
    // The native window goes (reparenting, a change of window flags): the engine must stop
    // drawing into it first.
    if (watched == windowHandle() && event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
               == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
        if (MpvSession *session = engine(); session && m_givenWindow) {
            session->releaseVideoOutput();
            m_givenWindow = 0;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NativeWindowRenderer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyGeometry();
}

} // namespace VeVU
