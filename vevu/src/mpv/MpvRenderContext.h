#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

#include <atomic>
#include <memory>

struct mpv_render_context;

namespace VeVU {

class MpvSession;

// The engine's render API for one handle (the engine allows one context per handle). The
// OpenGL kind needs its GL context current at creation, rendering and destruction.
class MpvRenderContext : public QObject
{
    Q_OBJECT
public:
    using ProcAddress = void *(*)(void *context, const char *name);

    ~MpvRenderContext() override;

    static std::unique_ptr<MpvRenderContext> createOpenGL(MpvSession *session, ProcAddress resolve,
                                                          void *context);
    static std::unique_ptr<MpvRenderContext> createSoftware(MpvSession *session);

    // True when a new frame waits (call after frameReady()).
    bool update();
    void renderOpenGL(int framebuffer, int width, int height, bool flipY);
    // Draws the current frame into the caller's "bgr0" (RGB32) pixels of `size`; `pixels` and
    // `stride` must be multiples of 64. False on failure.
    bool renderSoftware(uchar *pixels, const QSize &size, size_t stride);
    void reportSwap();

signals:
    // Queued onto the owner's thread, once per burst of engine wake-ups.
    void frameReady();

private:
    explicit MpvRenderContext(MpvSession *session);
    bool create(void *params);
    static void onUpdate(void *self);

    QPointer<MpvSession> m_session;
    mpv_render_context *m_context = nullptr;
    std::atomic_bool m_updateQueued{false};
};

} // namespace VeVU
