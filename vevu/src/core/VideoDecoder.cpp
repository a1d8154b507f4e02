/*
 * Keeps the list of decoders available on this platform and creates them by id or by name. The
 * kHardware table drives everything but the FFmpeg decoder, which is handled by hand in create()
 * and name(). registry() collects the ids once, and next() and id() walk that same list. Id 0
 * means no decoder: id() returns it for an unknown name, and create() answers it with null.
 */
#include <VeVU/VideoDecoder.h>

#include "VideoDecoderFFmpeg.h"
#include "VideoDecoderHardware.h"

#include <QVariant>

namespace VeVU {

const VideoDecoderId VideoDecoderId_FFmpeg = 1;
const VideoDecoderId VideoDecoderId_VAAPI = 2;
const VideoDecoderId VideoDecoderId_VDPAU = 3;
const VideoDecoderId VideoDecoderId_CUDA = 4;
const VideoDecoderId VideoDecoderId_DXVA = 5;
const VideoDecoderId VideoDecoderId_D3D11 = 6;
const VideoDecoderId VideoDecoderId_VideoToolbox = 7;

namespace {

// The order here is the order in the registry, after FFmpeg. Each entry gives the id, the public
// name, the engine's method and a description. The descriptions are marked for translation in the
// context of VideoDecoderHardware, because that class translates them with its own tr().
const VideoDecoderHardware::Kind kHardware[] = {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    {VideoDecoderId_VAAPI, "VAAPI", "vaapi",
     QT_TRANSLATE_NOOP("VeVU::VideoDecoderHardware", "Video Acceleration API (Intel, AMD)")},
    {VideoDecoderId_VDPAU, "VDPAU", "vdpau",
     QT_TRANSLATE_NOOP("VeVU::VideoDecoderHardware", "Video Decode and Presentation API for Unix")},
    {VideoDecoderId_CUDA, "CUDA", "nvdec",
     QT_TRANSLATE_NOOP("VeVU::VideoDecoderHardware", "NVIDIA decoding through CUDA")},
#endif
#if defined(Q_OS_WIN)
    {VideoDecoderId_DXVA, "DXVA", "dxva2",
     QT_TRANSLATE_NOOP("VeVU::VideoDecoderHardware", "DirectX Video Acceleration 2")},
    {VideoDecoderId_D3D11, "D3D11", "d3d11va",
     QT_TRANSLATE_NOOP("VeVU::VideoDecoderHardware", "Direct3D 11 video decoding")},
    {VideoDecoderId_CUDA, "CUDA", "nvdec",
     QT_TRANSLATE_NOOP("VeVU::VideoDecoderHardware", "NVIDIA decoding through CUDA")},
#endif
#if defined(Q_OS_MACOS)
    {VideoDecoderId_VideoToolbox, "VideoToolbox", "videotoolbox",
     QT_TRANSLATE_NOOP("VeVU::VideoDecoderHardware", "Apple VideoToolbox decoding")},
#endif
};

QVector<VideoDecoderId> &registry()
{
    // Built on the first call and not changed afterwards by the code here. On Linux it holds the
    // ids 1, 2, 3 and 4. next() hands out pointers into this vector, so adding to it later could
    // leave callers with dangling pointers.
    static QVector<VideoDecoderId> ids = [] {
        QVector<VideoDecoderId> list{VideoDecoderId_FFmpeg};
        for (const VideoDecoderHardware::Kind &kind : kHardware)
            list.append(kind.id);
        return list;
    }();
    return ids;
}

} // namespace

VideoDecoder::VideoDecoder(QObject *parent) : QObject(parent) {}

void VideoDecoder::setDetail(const char *property, const QString &text)
{
    // Stored as a dynamic property beside the real one: the text for "threads" is found under
    // "detail_threads".
    setProperty(QByteArray("detail_").append(property).constData(), text);
}

QVector<VideoDecoderId> VideoDecoder::registered()
{
    return registry();
}

VideoDecoderId *VideoDecoder::next(VideoDecoderId *id)
{
    // Pass null to get the first id, then the returned pointer to get the one after it, until null
    // comes back. The pointer must come from this method: the address of a caller's own copy of an
    // id does not lie in the registry.
    QVector<VideoDecoderId> &ids = registry();
    VideoDecoderId *first = ids.data();
    if (!id)
        return ids.isEmpty() ? nullptr : first;
    VideoDecoderId *following = id + 1;
    return following < first + ids.size() ? following : nullptr;
}

// Returns null for an id that this platform's table does not contain, so callers must check.
// Otherwise the new decoder belongs to the given parent, or to the caller if that is null.
VideoDecoder *VideoDecoder::create(VideoDecoderId id, QObject *parent)
{
    if (id == VideoDecoderId_FFmpeg)
        return new VideoDecoderFFmpeg(parent);
    for (const VideoDecoderHardware::Kind &kind : kHardware)
        if (kind.id == id)
            return new VideoDecoderHardware(kind, parent);
    return nullptr;
}

VideoDecoder *VideoDecoder::create(const char *name, QObject *parent)
{
    return create(id(name), parent);
}

const char *VideoDecoder::name(VideoDecoderId id)
{
    if (id == VideoDecoderId_FFmpeg)
        return "FFmpeg";
    for (const VideoDecoderHardware::Kind &kind : kHardware)
        if (kind.id == id)
            return kind.name;
    return nullptr;
}

VideoDecoderId VideoDecoder::id(const char *name)
{
    if (!name)
        return 0;
    // Both sides are lowered, so "vaapi" finds "VAAPI".
    const QByteArray wanted = QByteArray(name).toLower();
    // The loop variable and the parameter hide the methods of the same names, which is why name()
    // is called with its class.
    for (VideoDecoderId id : registry())
        if (QByteArray(VideoDecoder::name(id)).toLower() == wanted)
            return id;
    return 0;
}

} // namespace VeVU
