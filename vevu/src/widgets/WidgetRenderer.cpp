#include "WidgetRenderer.h"

#include "mpv/MpvRenderContext.h"

#include <VeVU/AVPlayer.h>

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace VeVU {

WidgetRenderer::WidgetRenderer(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent); // every paint covers the whole widget
}

WidgetRenderer::~WidgetRenderer()
{
    if (player())
        player()->setRenderer(nullptr);
}

QByteArray WidgetRenderer::engineVideoOutput() const
{
    return m_context ? QByteArrayLiteral("libmpv") : QByteArrayLiteral("null");
}

void WidgetRenderer::attachEngine(MpvSession *session, AVPlayer *player)
{
    if (session != engine())
        m_context.reset();
    VideoRenderer::attachEngine(session, player);
    if (session && !m_context) {
        m_context = MpvRenderContext::createSoftware(session);
        if (m_context) {
            connect(m_context.get(), &MpvRenderContext::frameReady, this, [this] {
                if (m_context && m_context->update()) {
                    m_newPicture = true;
                    // At once rather than on a later turn of the event loop: the picture is
                    // due now.
                    repaint();
                }
            });
        }
    }
    update();
}

void WidgetRenderer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyGeometry();
}

bool WidgetRenderer::renderPicture(const QSize &size)
{
    if (!m_context || size.isEmpty())
        return false;
    if (m_picture.size() != size) {
        // The engine wants a 64-byte aligned buffer and stride.
        const size_t stride = (size_t(size.width()) * 4 + 63) & ~size_t(63);
        m_picture = QImage();
        m_pixels.reset(
            static_cast<uchar *>(std::aligned_alloc(64, stride * size_t(size.height()))));
        if (!m_pixels)
            return false;
        m_picture =
            QImage(m_pixels.get(), size.width(), size.height(), int(stride), QImage::Format_RGB32);
    }
    return m_context->renderSoftware(m_pixels.get(), size, size_t(m_picture.bytesPerLine()));
}

bool WidgetRenderer::renderInPlace(QPainter &painter, const QPaintEvent &event)
{
    // Only an unturned, unscaled picture covering the whole widget, so that nothing outside the
    // area being painted is touched.
    if (!m_context || orientation() != 0 || !qFuzzyCompare(devicePixelRatioF(), 1.0)
        || event.region() != QRegion(rect()))
        return false;
    QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(device);
    const QTransform &toDevice = painter.deviceTransform();
    // The pixels of an opaque window, whose alpha (if it has one) nothing reads: the engine
    // leaves it 0.
    const bool opaque = image->format() == QImage::Format_RGB32
                        || (image->format() == QImage::Format_ARGB32_Premultiplied
                            && !window()->testAttribute(Qt::WA_TranslucentBackground));
    if (!opaque || !image->isDetached() || toDevice.type() > QTransform::TxTranslate)
        return false;
    const QRect area(QPoint(qRound(toDevice.dx()), qRound(toDevice.dy())), size());
    if (!image->rect().contains(area))
        return false;
    // "bgr0" is RGB32 in memory; the engine wants 64-byte aligned rows.
    const size_t stride = size_t(image->bytesPerLine());
    uchar *pixels = image->bits() + size_t(area.y()) * stride + size_t(area.x()) * 4;
    if ((quintptr(pixels) | stride) % 64 != 0)
        return false;
    return m_context->renderSoftware(pixels, area.size(), stride);
}

void WidgetRenderer::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Into the window's own pixels when possible: one copy of every frame less.
    bool drawn = renderInPlace(painter, *event);
    if (!drawn) {
        // The engine scales, places and letterboxes the unturned picture in an image of our
        // size (turned back for quarter turns); the painter turns it into place.
        const qreal ratio = devicePixelRatioF();
        const bool quarter = orientation() % 180 != 0;
        const QSizeF target = quarter ? QSizeF(size()).transposed() : QSizeF(size());
        drawn = renderPicture((target * ratio).toSize());
        if (!drawn) {
            painter.fillRect(rect(), Qt::black);
        } else {
            m_picture.setDevicePixelRatio(ratio);
            painter.translate(width() / 2.0, height() / 2.0);
            painter.rotate(orientation());
            painter.drawImage(QPointF(-target.width() / 2, -target.height() / 2), m_picture);
        }
    }
    painter.end();
    paintFilters(this);
    // Reported once the window system has the pixels: Qt sends the window's backing store to
    // the server right after this paint, before the queued call runs.
    if (drawn && std::exchange(m_newPicture, false))
        QMetaObject::invokeMethod(
            this, [this] { frameShown(); }, Qt::QueuedConnection);
}

} // namespace VeVU
