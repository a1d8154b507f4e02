#pragma once

#include <VeVU/VideoDecoder.h>

namespace VeVU {

// Decoding on a graphics device through one of the engine's hardware methods. Where the
// device is missing, the engine decodes in software instead.
class VideoDecoderHardware : public VideoDecoder
{
    Q_OBJECT
    Q_PROPERTY(CopyMode copyMode READ copyMode WRITE setCopyMode)
    Q_PROPERTY(int extraFrames READ extraFrames WRITE setExtraFrames)
public:
    enum CopyMode { ZeroCopy, CopyToSystemMemory };
    Q_ENUM(CopyMode)

    struct Kind {
        VideoDecoderId id;
        const char *name;
        const char *method;
        const char *description;
    };

    VideoDecoderHardware(const Kind &kind, QObject *parent = nullptr);

    VideoDecoderId id() const override { return m_kind.id; }
    QString name() const override { return QString::fromLatin1(m_kind.name); }
    QString description() const override;
    QString hwdecName() const override;
    QVariantMap engineOptions() const override;

    CopyMode copyMode() const { return m_copyMode; }
    void setCopyMode(CopyMode mode) { m_copyMode = mode; }
    int extraFrames() const { return m_extraFrames; }
    void setExtraFrames(int frames) { m_extraFrames = qMax(0, frames); }

private:
    Kind m_kind;
    CopyMode m_copyMode = ZeroCopy;
    int m_extraFrames = 6;
};

} // namespace VeVU
