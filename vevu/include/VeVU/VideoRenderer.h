#pragma once

#include <VeVU/VideoFormat.h>
#include <VeVU/VideoOutput.h>

#include <QMetaObject>
#include <QPointF>
#include <QVariant>

#include <functional>
#include <memory>

namespace VeVU {

class OpenGLVideo;
class VideoReadyNotifier;

// Renderer ids. Those this framework builds: VideoRendererId_Widget (QPainter on the engine's
// software output), VideoRendererId_GLWidget2 (OpenGL straight into a native child window),
// VideoRendererId_OpenGLWidget and VideoRendererId_GLWidget (OpenGL in a QOpenGLWidget), and on
// an X11 display VideoRendererId_X11 and VideoRendererId_XV (the engine's own X11 and XVideo
// outputs in a native child window). The others are known by name only: create() gives nullptr
// for them.
constexpr VideoRendererId VideoRendererId_Widget = 0;
constexpr VideoRendererId VideoRendererId_GLWidget = 1;
constexpr VideoRendererId VideoRendererId_GLWidget2 = 2;
constexpr VideoRendererId VideoRendererId_OpenGLWidget = 3;
constexpr VideoRendererId VideoRendererId_OpenGLWindow = 4;
constexpr VideoRendererId VideoRendererId_GraphicsItem = 5;
constexpr VideoRendererId VideoRendererId_XV = 6;
constexpr VideoRendererId VideoRendererId_X11 = 7;
constexpr VideoRendererId VideoRendererId_Direct2D = 8;
constexpr VideoRendererId VideoRendererId_GDI = 9;

// A video output that is a widget: the concrete renderers derive from a QWidget class too,
// so widget() is the renderer itself and deleting either deletes both.
class VideoRenderer : public VideoOutput
{
public:
    VideoRenderer();
    ~VideoRenderer() override;

    // Iterates the known ids: next() gives the first, next(last) gives nullptr.
    static VideoRendererId *next(VideoRendererId *id = nullptr);
    // The id's display name, nullptr for an unknown id.
    static const char *name(VideoRendererId id);
    // A new renderer (without parent), nullptr for an id this platform never has. A renderer
    // may still be unavailable in this session (isAvailable(), availabilityProblem()).
    static VideoRenderer *create(VideoRendererId id);
    // Whether the renderer draws with OpenGL: such renderers need the windowing system's
    // OpenGL integration, which a program without it can leave unloaded.
    static bool usesOpenGL(VideoRendererId id);
    // Whether the renderer's pictures are composed into its top-level window with OpenGL: that
    // window must have been made with OpenGL (not so when the program's widgets are raster
    // only). The other OpenGL renderers draw into a native window of their own.
    static bool composesIntoOpenGLWindow(VideoRendererId id);
    // Whether create() makes a renderer for the id on this platform.
    static bool isSupported(VideoRendererId id);
    // Whether the id names a renderer that is a widget a window can hold; the others draw into
    // a window or a graphics scene of their own.
    static bool isWidgetRenderer(VideoRendererId id);

    // Where brightness, contrast, hue and saturation are best adjusted with this renderer: in
    // its OpenGL shader, in the X server's video scaler, or nowhere but the decoder's software
    // path.
    enum ColourAdjustment {
        SoftwareColourAdjustment,
        ShaderColourAdjustment,
        ScalerColourAdjustment
    };
    virtual ColourAdjustment colourAdjustment() const { return SoftwareColourAdjustment; }
    // Whether one of the engine's own video outputs paints the renderer's native window: the
    // output converts every decoded format for the display itself, and neither the toolkit nor
    // the painter filters draw there.
    virtual bool enginePaintsWindow() const { return false; }

    // Why the renderer cannot show video in this session; empty when it can.
    virtual QString availabilityProblem() const { return QString(); }

    // The OpenGL side for the user shader; nullptr for renderers without OpenGL.
    virtual OpenGLVideo *opengl() const { return nullptr; }

    // False while a load would lose its video because the renderer cannot take the engine's
    // pictures yet (an OpenGL renderer before its first show gives it a GL context).
    virtual bool isReadyForVideo() const { return true; }
    // Calls `slot` in `receiver`'s thread, queued, each time the renderer becomes ready.
    QMetaObject::Connection onReadyForVideo(QObject *receiver, std::function<void()> slot);

    // The format the renderer asks the decoder for when forced. The engine converts
    // frames for its own outputs, so this records the wish and reports it back.
    void forcePreferredPixelFormat(bool force = true) { m_forcePixelFormat = force; }
    bool isPreferredPixelFormatForced() const { return m_forcePixelFormat; }
    void setPreferredPixelFormat(VideoFormat::PixelFormat format) { m_pixelFormat = format; }
    VideoFormat::PixelFormat preferredPixelFormat() const { return m_pixelFormat; }

    void setOutAspectRatioMode(OutAspectRatioMode mode) override;
    void setOutAspectRatio(double ratio) override;
    void setOrientation(int degrees) override;
    void setRegionOfInterest(const QRectF &roi) override;

    // Where the whole frame is drawn in widget coordinates (after aspect, zoom and pan; may
    // reach beyond the widget when zoomed).
    QRectF videoRect() const;
    // A widget position in frame pixels (may lie outside the frame).
    QPointF mapToFrame(const QPointF &widgetPoint) const;
    // A frame pixel position in widget coordinates.
    QPointF mapFromFrame(const QPointF &framePoint) const;

protected:
    void attachEngine(MpvSession *session, AVPlayer *player) override;
    void onFiltersChanged() override;
    // The drawing area's size in widget coordinates.
    virtual QSizeF rendererSize() const = 0;
    // Sends aspect, orientation, zoom and pan to the engine (after any change and resize).
    void applyGeometry();
    // False when the engine's output cannot turn the picture and the renderer turns it.
    virtual bool engineRotates() const { return true; }
    // A new engine value the renderer follows.
    virtual void engineValueChanged(const QString &name, const QVariant &value);
    // Runs the installed painter filters over the picture's area of `device`.
    void paintFilters(QPaintDevice *device);
    // Renderers call this once a new picture of the engine is on the screen.
    void frameShown();
    // Renderers call this when isReadyForVideo() turns true.
    void becameReadyForVideo();

private:
    QSizeF displaySize() const;
    QRectF zoomRegion() const;
    double displayAspect() const;

    std::unique_ptr<VideoReadyNotifier> m_readyNotifier;
    QMetaObject::Connection m_engineConnection;
    double m_videoAspect = 0; // of the decoded frame, before orientation
    QSize m_decodedSize;
    double m_timestamp = 0;
    bool m_forcePixelFormat = false;
    VideoFormat::PixelFormat m_pixelFormat = VideoFormat::Format_RGB32;
};

} // namespace VeVU
