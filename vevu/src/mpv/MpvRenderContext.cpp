/*
 * Creates, drives and frees the engine's render context for a GL framebuffer or a pixel buffer in
 * memory. Engine wake-ups arrive on a foreign thread and become one queued frameReady(); its
 * receiver calls update() and, when that is true, one of the render methods. The session is told
 * when the output appears and before it goes, so that it can select or drop the video track.
 */
#include "MpvRenderContext.h"

#include "MpvSession.h"

#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <QDebug>

namespace VeVU {

MpvRenderContext::MpvRenderContext(MpvSession *session) : m_session(session) {}

MpvRenderContext::~MpvRenderContext()
{
    if (!m_context)
        return;
    // The order matters: first no more wake-ups for this object, then the video track is dropped
    // with a blocking call, and only then is the context freed that the engine was drawing with.
    mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
    // The next context (or output) selects the video track again.
    if (m_session)
        m_session->releaseVideoOutput();
    mpv_render_context_free(m_context);
}

bool MpvRenderContext::create(void *params)
{
    if (!m_session || !m_session->handle())
        return false;
    const int error = mpv_render_context_create(&m_context, m_session->handle(),
                                                static_cast<mpv_render_param *>(params));
    if (error < 0) {
        qWarning().noquote() << "VeVU: no render context:" << MpvSession::errorText(error);
        // A null context is what makes the destructor and the other methods do nothing after a
        // failed creation.
        m_context = nullptr;
        return false;
    }
    mpv_render_context_set_update_callback(m_context, &MpvRenderContext::onUpdate, this);
    // Only now can the engine open the "libmpv" output, because that output needs an existing
    // render context.
    m_session->videoOutputGained(QStringLiteral("libmpv"));
    return true;
}

std::unique_ptr<MpvRenderContext> MpvRenderContext::createOpenGL(MpvSession *session,
                                                                 ProcAddress resolve, void *context)
{
    std::unique_ptr<MpvRenderContext> result(new MpvRenderContext(session));
    mpv_opengl_init_params gl{};
    gl.get_proc_address = resolve;
    gl.get_proc_address_ctx = context;
    // The array is ended by the entry of type INVALID, not by a count. It and the GL parameters
    // are locals, which is enough because creation finishes inside this function.
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    // On failure the half-built object is destroyed on return, and the caller gets null.
    if (!result->create(params))
        return nullptr;
    return result;
}

std::unique_ptr<MpvRenderContext> MpvRenderContext::createSoftware(MpvSession *session)
{
    std::unique_ptr<MpvRenderContext> result(new MpvRenderContext(session));
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (!result->create(params))
        return nullptr;
    return result;
}

void MpvRenderContext::onUpdate(void *self)
{
    // Engine thread: only queue one call to the owner's thread.
    auto *context = static_cast<MpvRenderContext *>(self);
    // Only the wake-up that turns the flag from false to true queues a call; others that come
    // before it runs are covered by it.
    if (!context->m_updateQueued.exchange(true)) {
        QMetaObject::invokeMethod(
            context,
            [context] {
                // Cleared before the signal, so a wake-up during the slots queues another call
                // instead of being lost.
                context->m_updateQueued = false;
                emit context->frameReady();
            },
            Qt::QueuedConnection);
    }
}

bool MpvRenderContext::update()
{
    // The engine may wake its owner for other reasons than a picture, so the frame bit is tested.
    return m_context && (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME);
}

void MpvRenderContext::renderOpenGL(int framebuffer, int width, int height, bool flipY)
{
    if (!m_context)
        return;
    // The last field is the internal format; 0 leaves it unknown to the engine.
    mpv_opengl_fbo fbo{framebuffer, width, height, 0};
    int flip = flipY ? 1 : 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(m_context, params);
}

bool MpvRenderContext::renderSoftware(uchar *pixels, const QSize &size, size_t stride)
{
    if (!m_context || size.isEmpty() || !pixels)
        return false;
    // Four bytes a pixel: a width of 1366 takes 5464 bytes, and the next stride that is a multiple
    // of 64 is 5504.
    int dimensions[2] = {size.width(), size.height()};
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, dimensions},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, pixels},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    return mpv_render_context_render(m_context, params) >= 0;
}

void MpvRenderContext::reportSwap()
{
    if (m_context)
        mpv_render_context_report_swap(m_context);
}

} // namespace VeVU
