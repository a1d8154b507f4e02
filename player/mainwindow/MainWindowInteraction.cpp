// MainWindow: zoom and pan of the picture, control-bar and cursor hiding, the seek preview.
#include "MainWindow.h"

#include "Config.h"
#include "Slider.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoPreviewWidget.h>
#include <VeVU/VideoRenderer.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTime>
#include <QToolTip>
#include <QWheelEvent>

namespace {

// The wheel zoom is one value for the whole process, never below 1 (the whole frame).
qreal zoomFactor = 1.0;

} // namespace

void MainWindow::workaroundRendererSize()
{
    if (!m_renderer || !m_renderer->widget())
        return;
    QWidget *video = m_renderer->widget();
    video->resize(size() + QSize(1, 1));
    video->resize(size());
}

void MainWindow::handleFullscreenChange()
{
    workaroundRendererSize();
    const QSize now = size();
    if (now.width() < m_lastSize.width() && now.height() < m_lastSize.height())
        showControls();
    else if (now.width() > m_lastSize.width() && now.height() > m_lastSize.height())
        tryHideControlBar();
    m_lastSize = now;
}

void MainWindow::tryHideControlBar()
{
    if (m_controlHold > 0)
        return;
    if (m_controlBar->isHidden() && m_timeSlider->isHidden())
        return;
    m_controlBar->hide();
    m_timeSlider->hide();
    workaroundRendererSize();
}

void MainWindow::tryShowControlBar()
{
    showControls();
}

void MainWindow::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_cursorTimer && !m_controlBar->isVisible())
        setCursor(Qt::BlankCursor);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    m_ctrlHeld = event->key() == Qt::Key_Control;
    QWidget::keyPressEvent(event);
}

void MainWindow::keyReleaseEvent(QKeyEvent *event)
{
    m_ctrlHeld = false;
    QWidget::keyReleaseEvent(event);
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (m_ctrlHeld) {
        const QPoint origin = event->screenPos().toPoint();
        m_panX = origin.x();
        m_panY = origin.y();
    }
    QWidget::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    unsetCursor();
    if (!m_ctrlHeld || !(event->buttons() & Qt::LeftButton) || !m_renderer
        || !m_renderer->widget()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QRectF roi = m_renderer->realROI();
    const QPoint mouse = event->localPos().toPoint();
    m_renderer->setRegionOfInterest(
        QRectF(m_panX - mouse.x(), m_panY - mouse.y(), roi.width(), roi.height()));
}

void MainWindow::wheelEvent(QWheelEvent *event)
{
    if (!m_renderer || !m_renderer->widget())
        return;
    QWidget *video = m_renderer->widget();
    const QPoint inWindow = event->position().toPoint();
    QPointF frame = m_renderer->mapToFrame(video->mapFrom(this, inWindow));
    const QSize frameSize = m_renderer->videoFrameSize();
    frame.setX(qBound(0.0, frame.x(), qreal(frameSize.width())));
    frame.setY(qBound(0.0, frame.y(), qreal(frameSize.height())));

    qreal angle;
    if (!event->pixelDelta().isNull())
        angle = event->pixelDelta().y() / 100.0;
    else
        angle = (event->angleDelta().y() / 8) * 3.14 / 180.0;
    zoomFactor = qMax(1.0, (angle + 1.0) * zoomFactor);

    m_renderer->setRegionOfInterest(
        QRectF(frame - frame / zoomFactor, QSizeF(frameSize) / zoomFactor));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    qDebug("Resize: (%d, %d) => (%d, %d)", event->oldSize().width(), event->oldSize().height(),
           event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

void MainWindow::onTimeSliderHover(int pos, int value)
{
    const QPoint anchor = mapToGlobal(QPoint(m_timeSlider->x() + pos, m_timeSlider->y()));
    QToolTip::showText(anchor, QTime(0, 0, 0).addMSecs(value).toString(QStringLiteral("HH:mm:ss")));
    const Config &config = Config::instance();
    if (!config.previewEnabled())
        return;
    if (!m_preview)
        m_preview = new VeVU::VideoPreviewWidget();
    if (m_player)
        m_preview->setFile(m_player->file());
    m_preview->setTimestamp(value);
    m_preview->preview();
    m_preview->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_preview->resize(config.previewWidth(), config.previewHeight());
    m_preview->move(anchor.x() - m_preview->width() / 2, anchor.y() - m_preview->height());
    m_preview->show();
}

void MainWindow::onTimeSliderLeave()
{
    if (!m_preview)
        return;
    if (m_preview->isVisible())
        m_preview->close();
    delete m_preview;
    m_preview = nullptr;
}
