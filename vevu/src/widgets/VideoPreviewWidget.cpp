/*
 * Shows a single frame of a file at a chosen time. Setting the file or timestamp decodes nothing;
 * preview() sends both to the decoder, and showResult() receives the answer on the widget's thread
 * and repaints.
 */
#include <VeVU/VideoPreviewWidget.h>

#include "PreviewDecoder.h"

#include <QPainter>

namespace VeVU {

VideoPreviewWidget::VideoPreviewWidget(QWidget *parent) : QWidget(parent)
{
    // paintEvent() fills the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

VideoPreviewWidget::~VideoPreviewWidget() = default;

void VideoPreviewWidget::setFile(const QString &file)
{
    if (file == m_file)
        return;
    m_file = file;
    m_image = QImage();
    update();
    emit fileChanged(file);
}

void VideoPreviewWidget::setTimestamp(qint64 ms)
{
    if (ms == m_timestamp)
        return;
    m_timestamp = ms;
    emit timestampChanged(ms);
}

void VideoPreviewWidget::preview()
{
    if (m_file.isEmpty())
        return;
    if (!m_decoder) {
        m_decoder = std::make_unique<PreviewDecoder>(
            [this](quint64 request, const QImage &image, const QString &error) {
                // The decoder calls this on its own thread, where widgets must not be touched; the
                // queued call moves the result to this widget's thread.
                QMetaObject::invokeMethod(
                    this, [this, request, image, error] { showResult(request, image, error); },
                    Qt::QueuedConnection);
            });
    }
    // Asked for in device pixels, so the picture stays sharp on scaled displays.
    m_request = m_decoder->request(m_file, m_timestamp, size() * devicePixelRatioF());
    m_requestedMs = m_timestamp;
}

void VideoPreviewWidget::showResult(quint64 request, const QImage &image, const QString &error)
{
    if (request != m_request)
        return; // an answer to a request that was replaced since
    if (!error.isEmpty()) {
        emit gotError(error);
        return;
    }
    m_image = image;
    update();
    // Reports the time that was requested, as m_timestamp may have moved on since.
    emit gotFrame(m_requestedMs);
}

void VideoPreviewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    QSizeF shown = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                        shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

} // namespace VeVU
