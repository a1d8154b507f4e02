#pragma once

#include <QSlider>

// A horizontal slider that jumps straight to a clicked position instead of stepping by a page,
// and that reports the value under the mouse while it hovers, pressed or not.
class Slider : public QSlider
{
    Q_OBJECT

public:
    explicit Slider(QWidget *parent = nullptr);

    // The slider value at a pixel coordinate along the groove.
    int pixelPosToRangeValue(int pos) const;

Q_SIGNALS:
    void onEnter();
    void onLeave();
    void onHover(int pos, int value);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect handleRect() const;
    void continueAsHandlePress(QMouseEvent *event);
};
