/*
 * Implements what the video renderers have in common: the catalogue of renderer ids with its
 * factory, and the geometry that places a frame on the widget. The display settings are kept by
 * VideoOutput, while the decoded size and aspect arrive through engineValueChanged(). videoRect()
 * combines them into the whole frame's rectangle, which point mapping and the painter filters use
 * directly. applyGeometry() expresses the same rectangle as engine zoom and pan, so it has to run
 * again whenever a setting, the video's size or the widget's size changes.
 */
#include <VeVU/VideoRenderer.h>

#include "DirectOpenGLRenderer.h"
#include "NativeWindowRenderer.h"
#include "OpenGLWidgetRenderer.h"
#include "VideoReadyNotifier.h"
#include "WidgetRenderer.h"
#include "mpv/EngineProperties.h"
#include "mpv/MpvSession.h"

#include <VeVU/AVPlayer.h>

#include <QPointer>
#include <QWidget>
#include <QtMath>

#include <iterator>

namespace VeVU {

namespace {

struct RendererName {
    VideoRendererId id;
    const char *name;
};

// In the order menus list them.
const RendererName kRenderers[] = {
    {VideoRendererId_OpenGLWidget, "OpenGLWidget"},
    {VideoRendererId_GLWidget2, "GLWidget2"},
    {VideoRendererId_GLWidget, "GLWidget"},
    {VideoRendererId_Widget, "Widget"},
    {VideoRendererId_OpenGLWindow, "OpenGLWindow"},
    {VideoRendererId_GraphicsItem, "GraphicsItem"},
    {VideoRendererId_XV, "XVideo"},
    {VideoRendererId_X11, "X11"},
    {VideoRendererId_Direct2D, "Direct2D"},
    {VideoRendererId_GDI, "GDI"},
};

// next() hands out pointers into this array, so it has to outlive the calls. Its order repeats
// kRenderers by hand; a new renderer goes into both at the same place.
VideoRendererId gRendererIds[std::size(kRenderers)] = {
    VideoRendererId_OpenGLWidget, VideoRendererId_GLWidget2,    VideoRendererId_GLWidget,
    VideoRendererId_Widget,       VideoRendererId_OpenGLWindow, VideoRendererId_GraphicsItem,
    VideoRendererId_XV,           VideoRendererId_X11,          VideoRendererId_Direct2D,
    VideoRendererId_GDI};

QSizeF fit(double aspect, const QSizeF &area)
{
    // An unknown aspect fills the area. An aspect of 2 gives 800x400 in an 800x800 area, limited
    // by the width, and also in 1000x400, limited by the height.
    if (aspect <= 0 || area.isEmpty())
        return area;
    if (area.width() / area.height() > aspect)
        return QSizeF(area.height() * aspect, area.height());
    return QSizeF(area.width(), area.width() / aspect);
}

// A point of a frame turned clockwise by `degrees` (of size `turned`) in the frame before.
QPointF unturned(const QPointF &point, const QSizeF &turned, int degrees)
{
    // For example, a 1920x1080 frame turned by 90 is 1080x1920. Its top right corner (1080, 0)
    // maps to (0, 1080 - 1080) = (0, 0), the top left corner before turning.
    switch (degrees) {
    case 90:
        return QPointF(point.y(), turned.width() - point.x());
    case 180:
        return QPointF(turned.width() - point.x(), turned.height() - point.y());
    case 270:
        return QPointF(turned.height() - point.y(), point.x());
    default:
        return point;
    }
}

} // namespace

VideoRenderer::VideoRenderer() : m_readyNotifier(std::make_unique<VideoReadyNotifier>()) {}

VideoRenderer::~VideoRenderer() = default;

VideoRendererId *VideoRenderer::next(VideoRendererId *id)
{
    // A null pointer starts the walk. After that the caller may pass the returned pointer or the
    // address of its own copy of the id, since both address and value are compared. The last id,
    // like an unknown one, gives nullptr and ends the walk.
    if (!id)
        return &gRendererIds[0];
    for (size_t i = 0; i + 1 < std::size(gRendererIds); ++i)
        if (id == &gRendererIds[i] || *id == gRendererIds[i])
            return &gRendererIds[i + 1];
    return nullptr;
}

const char *VideoRenderer::name(VideoRendererId id)
{
    for (const RendererName &renderer : kRenderers)
        if (renderer.id == id)
            return renderer.name;
    return nullptr;
}

bool VideoRenderer::usesOpenGL(VideoRendererId id)
{
    switch (id) {
    case VideoRendererId_GLWidget:
    case VideoRendererId_GLWidget2:
    case VideoRendererId_OpenGLWidget:
    case VideoRendererId_OpenGLWindow:
        return true;
    default:
        return false;
    }
}

bool VideoRenderer::composesIntoOpenGLWindow(VideoRendererId id)
{
    return id == VideoRendererId_OpenGLWidget;
}

// Returns nullptr for ids that have no renderer on this platform. The cases have to match those in
// isSupported().
VideoRenderer *VideoRenderer::create(VideoRendererId id)
{
    switch (id) {
    case VideoRendererId_OpenGLWidget:
    case VideoRendererId_GLWidget:
        return new OpenGLWidgetRenderer(id);
    case VideoRendererId_GLWidget2:
        return new DirectOpenGLRenderer(id);
    case VideoRendererId_Widget:
        return new WidgetRenderer;
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    case VideoRendererId_X11:
    case VideoRendererId_XV:
        return new NativeWindowRenderer(id);
#endif
    default:
        return nullptr;
    }
}

bool VideoRenderer::isSupported(VideoRendererId id)
{
    switch (id) {
    case VideoRendererId_OpenGLWidget:
    case VideoRendererId_GLWidget:
    case VideoRendererId_GLWidget2:
    case VideoRendererId_Widget:
        return true;
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    case VideoRendererId_X11:
    case VideoRendererId_XV:
        return true;
#endif
    default:
        return false;
    }
}

bool VideoRenderer::isWidgetRenderer(VideoRendererId id)
{
    // Tells the kind of renderer only: it is also true for ids that create() does not build.
    return id != VideoRendererId_OpenGLWindow && id != VideoRendererId_GraphicsItem;
}

void VideoRenderer::setOutAspectRatioMode(OutAspectRatioMode mode)
{
    VideoOutput::setOutAspectRatioMode(mode);
    applyGeometry();
}

void VideoRenderer::setOutAspectRatio(double ratio)
{
    VideoOutput::setOutAspectRatio(ratio);
    applyGeometry();
}

void VideoRenderer::setOrientation(int degrees)
{
    // The engine turns in quarter turns only.
    VideoOutput::setOrientation(qRound(degrees / 90.0) * 90);
    // m_decodedSize stays unturned, so every orientation is derived from the same source. At 90 or
    // 270 degrees a 1920x1080 video counts as a 1080x1920 frame.
    setVideoFrameSize(orientation() % 180 ? m_decodedSize.transposed() : m_decodedSize);
    applyGeometry();
}

void VideoRenderer::setRegionOfInterest(const QRectF &roi)
{
    VideoOutput::setRegionOfInterest(roi);
    applyGeometry();
}

// The region shown: the whole frame when none is set or it lies outside the frame.
QRectF VideoRenderer::zoomRegion() const
{
    const QRectF roi = realROI();
    return roi.isEmpty() ? QRectF(QPointF(0, 0), QSizeF(videoFrameSize())) : roi;
}

double VideoRenderer::displayAspect() const
{
    // Both the video's aspect and the custom one describe the unturned picture, so a quarter turn
    // inverts them: 16:9 becomes 9:16. Zero means that the aspect is not known yet.
    double aspect = m_videoAspect;
    if (outAspectRatioMode() == CustomAspectRatio && outAspectRatio() > 0)
        aspect = outAspectRatio();
    if (aspect > 0 && orientation() % 180)
        aspect = 1.0 / aspect;
    return aspect;
}

// The whole frame's size on the widget before zooming.
QSizeF VideoRenderer::displaySize() const
{
    const QSizeF area = rendererSize();
    // In RendererAspectRatio mode the picture is stretched over the whole widget.
    if (outAspectRatioMode() == RendererAspectRatio || videoFrameSize().isEmpty())
        return area;
    return fit(displayAspect(), area);
}

// The rectangle of the whole frame in widget coordinates; when zoomed it reaches beyond the
// widget. Take an 800x600 widget, a 1600x1200 frame and the region (0, 0, 800, 600). Unzoomed, the
// region covers 400x300, so zoom is 2 and size becomes 1600x1200. The region's centre (400, 300)
// lands on the widget's centre, which puts the top left corner at (0, 0).
QRectF VideoRenderer::videoRect() const
{
    const QSizeF area = rendererSize();
    QSizeF size = displaySize();
    const QSizeF frame(videoFrameSize());
    // Without a frame there is no region to zoom to, and the divisions below would be by zero.
    if (frame.isEmpty() || size.isEmpty())
        return QRectF(
            QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
    const QRectF roi = zoomRegion();
    // The region's centre goes to the widget's centre and the region fills it.
    const double zoom = qMin(area.width() / (roi.width() * size.width() / frame.width()),
                             area.height() / (roi.height() * size.height() / frame.height()));
    size *= zoom;
    const QPointF centre = roi.center();
    return QRectF(QPointF(area.width() / 2 - centre.x() / frame.width() * size.width(),
                          area.height() / 2 - centre.y() / frame.height() * size.height()),
                  size);
}

QPointF VideoRenderer::mapToFrame(const QPointF &widgetPoint) const
{
    const QRectF rect = videoRect();
    const QSizeF frame(videoFrameSize());
    // With nothing to map against, the point comes back unchanged.
    if (rect.isEmpty() || frame.isEmpty())
        return widgetPoint;
    return QPointF((widgetPoint.x() - rect.left()) * frame.width() / rect.width(),
                   (widgetPoint.y() - rect.top()) * frame.height() / rect.height());
}

QPointF VideoRenderer::mapFromFrame(const QPointF &framePoint) const
{
    const QRectF rect = videoRect();
    const QSizeF frame(videoFrameSize());
    if (frame.isEmpty())
        return framePoint;
    return QPointF(rect.left() + framePoint.x() * rect.width() / frame.width(),
                   rect.top() + framePoint.y() * rect.height() / frame.height());
}

void VideoRenderer::applyGeometry()
{
    // Without an engine the settings just stay stored; attachEngine() calls this again once there
    // is one.
    MpvSession *session = engine();
    if (!session)
        return;
    const OutAspectRatioMode mode = outAspectRatioMode();
    session->setProperty(EngineProperty::keepAspect, mode != RendererAspectRatio);
    // A value of -1 means no override, which leaves the aspect to the video itself.
    session->setProperty(EngineProperty::videoAspectOverride,
                         mode == CustomAspectRatio && outAspectRatio() > 0
                             ? QString::number(outAspectRatio(), 'f', 6)
                             : QStringLiteral("-1"));
    // "no" also keeps the container's rotation away from an output that cannot turn.
    session->setProperty(EngineProperty::videoRotate, engineRotates()
                                                          ? QVariant(orientation())
                                                          : QVariant(QStringLiteral("no")));
    // The engine zooms by powers of two and pans in fractions of the zoomed picture.
    const QRectF rect = videoRect();
    const QSizeF base = displaySize();
    QSizeF frame(videoFrameSize());
    // Guards the logarithm and the divisions below; with no frame yet, zoom and pan are reset to
    // zero.
    const bool zoomed = !frame.isEmpty() && !base.isEmpty() && !rect.isEmpty();
    QPointF centre = zoomRegion().center();
    if (!engineRotates()) {
        // The engine works on the unturned frame; the renderer turns its picture.
        centre = unturned(centre, frame, orientation());
        if (orientation() % 180)
            frame.transpose();
    }
    // In the example at videoRect() the width grows from 800 to 1600, so the zoom is log2(2) = 1.
    // The centre 400 of 1600 gives a pan of 0.5 - 0.25 = 0.25, which is 400 pixels to the right of
    // the centred position and puts the left edge at 0.
    session->setProperty(EngineProperty::videoZoom,
                         zoomed ? std::log2(rect.width() / base.width()) : 0.0);
    session->setProperty(EngineProperty::videoPanX,
                         zoomed ? 0.5 - centre.x() / frame.width() : 0.0);
    session->setProperty(EngineProperty::videoPanY,
                         zoomed ? 0.5 - centre.y() / frame.height() : 0.0);
}

void VideoRenderer::onFiltersChanged()
{
    if (QWidget *view = widget())
        view->update();
}

void VideoRenderer::attachEngine(MpvSession *session, AVPlayer *player)
{
    // Has to be compared before the base class takes over the new session.
    const bool sameEngine = session == engine();
    VideoOutput::attachEngine(session, player);
    if (!session) {
        QObject::disconnect(m_engineConnection);
        return;
    }
    // Attaching the same engine again keeps the existing connection, so a property change is not
    // handled twice.
    if (!sameEngine || !m_engineConnection) {
        QObject::disconnect(m_engineConnection);
        // With the widget as context, the connection ends when the widget is destroyed, and the
        // captured this is not used after that.
        m_engineConnection = QObject::connect(session, &MpvSession::propertyChanged, widget(),
                                              [this](const QString &name, const QVariant &value) {
                                                  engineValueChanged(name, value);
                                              });
        // The reply may come after this renderer is gone.
        QPointer<QWidget> alive(widget());
        // The video may have been loaded before this renderer was attached, in which case no
        // change signal would follow; the current parameters are therefore asked for once.
        session->getProperty(EngineProperty::videoParams,
                             [this, alive](int error, const QVariant &v) {
                                 if (alive && error >= 0)
                                     engineValueChanged(EngineProperty::videoParams, v);
                             });
    }
    // Without this the engine holds each frame back until its display time, inside paint.
    session->setProperty(EngineProperty::videoTimingOffset, 0);
    applyGeometry();
}

void VideoRenderer::engineValueChanged(const QString &name, const QVariant &value)
{
    if (name == EngineProperty::timePos) {
        m_timestamp = value.toDouble();
    } else if (name == EngineProperty::videoParams) {
        const QVariantMap params = value.toMap();
        const QSize decoded(params.value(EngineField::width).toInt(),
                            params.value(EngineField::height).toInt());
        const double aspect = params.value(EngineField::aspect).toDouble();
        // Repeated reports of the same format need no new geometry. One is added to both sides
        // because qFuzzyCompare() is unsuitable for values near zero.
        if (decoded == m_decodedSize && qFuzzyCompare(aspect + 1, m_videoAspect + 1))
            return;
        m_decodedSize = decoded;
        // Without a reported aspect the pixels are taken as square: 1280x720 gives 1.78. Zero
        // remains when the height is unknown too.
        m_videoAspect =
            aspect > 0 ? aspect
                       : (decoded.height() > 0 ? double(decoded.width()) / decoded.height() : 0.0);
        setVideoFrameSize(orientation() % 180 ? decoded.transposed() : decoded);
        applyGeometry();
    }
}

void VideoRenderer::frameShown()
{
    if (AVPlayer *p = player())
        emit p->frameShown();
}

QMetaObject::Connection VideoRenderer::onReadyForVideo(QObject *receiver,
                                                       std::function<void()> slot)
{
    // Queued, so the slot runs later from the receiver's event loop and not in the middle of the
    // renderer's own setup.
    return QObject::connect(m_readyNotifier.get(), &VideoReadyNotifier::readyForVideo, receiver,
                            std::move(slot), Qt::QueuedConnection);
}

void VideoRenderer::becameReadyForVideo()
{
    emit m_readyNotifier->readyForVideo();
}

void VideoRenderer::paintFilters(QPaintDevice *device)
{
    // A zoomed frame extends past the widget, so the filters get only the visible part.
    // toAlignedRect() rounds outwards and thus includes partly covered edge pixels.
    const QRectF visible = videoRect().intersected(QRectF(QPointF(0, 0), rendererSize()));
    applyFilters(device, visible.toAlignedRect(), m_timestamp);
}

} // namespace VeVU
