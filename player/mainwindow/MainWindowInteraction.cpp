// MainWindow: zoom and pan of the picture, control-bar and cursor hiding, the seek preview.
#include "MainWindow.h"

#include "Config.h"
#include "ControlBar.h"
#include "MprisService.h"
#include "Slider.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoPreviewWidget.h>
#include <VeVU/VideoRenderer.h>

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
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
    // The state decides, not the size: the window manager may apply the new geometry only
    // after the state, so a size compared now can be that of the state being left.
    if (isFullScreen())
        tryHideControlBar();
    else
        showControls();
    if (m_mpris)
        m_mpris->setFullscreen(isFullScreen());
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

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier)
        m_panFrom = event->localPos();
    QWidget::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    unsetCursor();
    // The modifiers of the event itself: the key may have gone to any widget of the window.
    if (!(event->modifiers() & Qt::ControlModifier) || !(event->buttons() & Qt::LeftButton)
        || !m_renderer || !m_renderer->widget()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    panPicture(event->localPos());
}

void MainWindow::panPicture(const QPointF &mouse)
{
    // The picture follows the mouse: the region moves against it by the distance the mouse
    // covered in frame pixels, and stays inside the frame so that the zoom keeps its size.
    QWidget *video = m_renderer->widget();
    const QPointF from = m_renderer->mapToFrame(m_panFrom - video->pos());
    const QPointF to = m_renderer->mapToFrame(mouse - video->pos());
    m_panFrom = mouse;
    QRectF roi = m_renderer->realROI().translated(from - to);
    const QSizeF frame(m_renderer->videoFrameSize());
    roi.moveLeft(qBound(0.0, roi.left(), qMax(0.0, frame.width() - roi.width())));
    roi.moveTop(qBound(0.0, roi.top(), qMax(0.0, frame.height() - roi.height())));
    m_renderer->setRegionOfInterest(roi);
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
        angle = event->angleDelta().y() / 8.0 * 3.14 / 180.0;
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

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QStringList media;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            media.append(url.toLocalFile());
        else if (url.isValid() && !url.isRelative())
            media.append(url.toString(QUrl::FullyEncoded));
    }
    if (media.isEmpty())
        return;
    event->acceptProposedAction();
    openFiles(media);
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
