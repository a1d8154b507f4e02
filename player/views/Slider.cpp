#include "Slider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtDebug>

Slider::Slider(QWidget *parent) : QSlider(parent)
{
    setOrientation(Qt::Horizontal);
    // Hover values are wanted without a pressed button.
    setMouseTracking(true);
}

void Slider::enterEvent(QEvent *event)
{
    Q_EMIT onEnter();
    QSlider::enterEvent(event);
}

void Slider::leaveEvent(QEvent *event)
{
    Q_EMIT onLeave();
    QSlider::leaveEvent(event);
}

void Slider::mouseMoveEvent(QMouseEvent *event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const int handleLength = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
    const int x = qRound(event->localPos().x());
    const int value = QStyle::sliderValueFromPosition(
        minimum(), maximum(), x - (handleLength - 1) / 2, width() - handleLength + 1, false);
    Q_EMIT onHover(x, value);
    QSlider::mouseMoveEvent(event);
}

void Slider::mousePressEvent(QMouseEvent *event)
{
    qDebug("pressed (%d, %d)", event->x(), event->y());
    const QRect handle = handleRect();
    if (event->button() != Qt::LeftButton || handle.contains(event->pos())) {
        QSlider::mousePressEvent(event);
        return;
    }
    qDebug("accept");
    event->accept();
    // The pixel position that puts the handle's centre under the mouse.
    const int pos = orientation() == Qt::Horizontal
                        ? handle.left() - (handle.left() + handle.right()) / 2 + event->x()
                        : handle.top() - (handle.top() + handle.bottom()) / 2 + event->y();
    const int value = pixelPosToRangeValue(pos);
    setSliderPosition(value);
    triggerAction(SliderMove);
    setRepeatAction(SliderNoAction, 500, 50);
    Q_EMIT sliderMoved(value);
    Q_EMIT sliderPressed();
    continueAsHandlePress(event);
}

void Slider::continueAsHandlePress(QMouseEvent *event)
{
    // The handle now lies under the mouse: the base class takes the press as a press on the
    // handle, so that a drag continues from here. That only marks the slider as down and
    // announces sliderPressed() a second time, which is why signals are held back meanwhile.
    // A style whose left button sets values itself would move the value too: leave it alone.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const int absoluteButtons =
        style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons, &option, this);
    if ((absoluteButtons & Qt::LeftButton) || !handleRect().contains(event->pos()))
        return;
    const bool wasBlocked = blockSignals(true);
    QSlider::mousePressEvent(event);
    blockSignals(wasBlocked);
}

int Slider::pixelPosToRangeValue(int pos) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    int lower = 0;
    int upper = 0;
    if (orientation() == Qt::Horizontal) {
        lower = groove.x();
        upper = groove.right() - handle.width() + 1;
    } else {
        lower = groove.y();
        upper = groove.bottom() - handle.height() + 1;
    }
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pos - lower, upper - lower,
                                           option.upsideDown);
}

QRect Slider::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}
