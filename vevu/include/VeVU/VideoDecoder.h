#pragma once

#include <QObject>
#include <QVariantMap>
#include <QVector>

namespace VeVU {

using VideoDecoderId = int;

extern const VideoDecoderId VideoDecoderId_FFmpeg;
extern const VideoDecoderId VideoDecoderId_VAAPI;
extern const VideoDecoderId VideoDecoderId_VDPAU;
extern const VideoDecoderId VideoDecoderId_CUDA;
extern const VideoDecoderId VideoDecoderId_DXVA;
extern const VideoDecoderId VideoDecoderId_D3D11;
extern const VideoDecoderId VideoDecoderId_VideoToolbox;

// A video decoder the engine can use. Its Qt properties are its real engine options; each
// has a help text in the dynamic property "detail_<name>".
class VideoDecoder : public QObject
{
    Q_OBJECT
public:
    // Registered decoders, in registration order.
    static QVector<VideoDecoderId> registered();
    // Iterates the registry: next(nullptr) gives the first id, next(last) gives nullptr.
    static VideoDecoderId *next(VideoDecoderId *id = nullptr);
    static VideoDecoder *create(VideoDecoderId id, QObject *parent = nullptr);
    static VideoDecoder *create(const char *name, QObject *parent = nullptr);
    static const char *name(VideoDecoderId id);
    // 0 when no decoder has that name (compared without regard to case).
    static VideoDecoderId id(const char *name);

    virtual VideoDecoderId id() const = 0;
    virtual QString name() const = 0;
    virtual QString description() const = 0;
    // The engine's hardware decoding method, "no" for software decoding.
    virtual QString hwdecName() const = 0;
    // Engine options derived from the current property values.
    virtual QVariantMap engineOptions() const = 0;

protected:
    explicit VideoDecoder(QObject *parent = nullptr);
    void setDetail(const char *property, const QString &text);
};

} // namespace VeVU
