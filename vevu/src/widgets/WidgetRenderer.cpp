#include "WidgetRenderer.h"

#include "mpv/MpvRenderContext.h"

#include <VeVU/AVPlayer.h>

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
                    update();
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

void WidgetRenderer::paintEvent(QPaintEvent *)
{
    // The engine scales, places and letterboxes the unturned picture in an image of our size
    // (turned back for quarter turns); the painter turns it into place.
    const qreal ratio = devicePixelRatioF();
    const bool quarter = orientation() % 180 != 0;
    const QSizeF target = quarter ? QSizeF(size()).transposed() : QSizeF(size());
    QImage picture;
    if (m_context)
        picture = m_context->renderSoftware((target * ratio).toSize());
    QPainter painter(this);
    if (picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
    } else {
        picture.setDevicePixelRatio(ratio);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(orientation());
        painter.drawImage(QPointF(-target.width() / 2, -target.height() / 2), picture);
    }
    painter.end();
    paintFilters(this);
    if (!picture.isNull() && std::exchange(m_newPicture, false))
        frameShown();
}

} // namespace VeVU
