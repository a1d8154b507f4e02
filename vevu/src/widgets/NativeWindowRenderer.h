#pragma once

#include <VeVU/VideoRenderer.h>

#include <QWidget>

namespace VeVU {

// Lets the engine draw with one of its own X11 outputs ("x11": plain Xlib images, "xv": the X
// server's XVideo scaler) into a native child window of this widget. The toolkit never paints
// here, and the painter filters are not drawn. Mouse events pass through the engine's window
// to this widget.
class NativeWindowRenderer : public QWidget, public VideoRenderer
{
    Q_OBJECT
public:
    NativeWindowRenderer(VideoRendererId id, QWidget *parent = nullptr);
    ~NativeWindowRenderer() override;

    VideoRendererId id() const override { return m_id; }
    bool isAvailable() const override { return m_problem.isEmpty(); }
    QString availabilityProblem() const override { return m_problem; }
    QWidget *widget() override { return this; }
    QByteArray engineVideoOutput() const override;
    bool isReadyForVideo() const override { return m_givenWindow != 0; }
    QPaintEngine *paintEngine() const override { return nullptr; }
    // The XVideo output adjusts colours in the X server's scaler.
    ColourAdjustment colourAdjustment() const override
    {
        return m_id == VideoRendererId_XV ? ScalerColourAdjustment : SoftwareColourAdjustment;
    }
    bool enginePaintsWindow() const override { return true; }

protected:
    void attachEngine(MpvSession *session, AVPlayer *player) override;
    QSizeF rendererSize() const override { return size(); }
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Hands the current native window to the engine and reopens its output there.
    void giveWindowToEngine();

    VideoRendererId m_id;
    QString m_problem;
    WId m_givenWindow = 0;
};

} // namespace VeVU
