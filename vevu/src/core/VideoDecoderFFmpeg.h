/*
 * Holds the settings of the software decoder as Qt properties, so that they can be read and set by
 * name. The setters store values and do nothing more; the engine's options are built from them in
 * engineOptions().
 */
#pragma once

#include <VeVU/VideoDecoder.h>

namespace VeVU {

// Software decoding with libavcodec.
class VideoDecoderFFmpeg : public VideoDecoder
{
    Q_OBJECT
    Q_PROPERTY(int threads READ threads WRITE setThreads)
    Q_PROPERTY(Discard skipLoopFilter READ skipLoopFilter WRITE setSkipLoopFilter)
    Q_PROPERTY(Discard skipFrame READ skipFrame WRITE setSkipFrame)
    Q_PROPERTY(bool fast READ fast WRITE setFast)
    Q_PROPERTY(bool showCorruptedFrames READ showCorruptedFrames WRITE setShowCorruptedFrames)
public:
    // The values index kDiscardNames in the source file. A new or moved entry needs the same
    // change there, or the engine is given the wrong name.
    enum Discard { None, Default, NonRef, BiDir, NonKey, All };
    Q_ENUM(Discard)

    explicit VideoDecoderFFmpeg(QObject *parent = nullptr);

    VideoDecoderId id() const override;
    QString name() const override { return QStringLiteral("FFmpeg"); }
    QString description() const override;
    // Where a hardware decoder names its method, "no" asks the engine to use none.
    QString hwdecName() const override { return QStringLiteral("no"); }
    QVariantMap engineOptions() const override;

    int threads() const { return m_threads; }
    // Negative counts become 0, which leaves the number of threads to the processor's count.
    void setThreads(int threads) { m_threads = qMax(0, threads); }
    Discard skipLoopFilter() const { return m_skipLoopFilter; }
    void setSkipLoopFilter(Discard value) { m_skipLoopFilter = value; }
    Discard skipFrame() const { return m_skipFrame; }
    void setSkipFrame(Discard value) { m_skipFrame = value; }
    bool fast() const { return m_fast; }
    void setFast(bool fast) { m_fast = fast; }
    bool showCorruptedFrames() const { return m_showCorrupted; }
    void setShowCorruptedFrames(bool show) { m_showCorrupted = show; }

private:
    int m_threads = 0;
    // Default lets the decoder make its usual choice about what to skip; None, in contrast, asks
    // it to skip nothing.
    Discard m_skipLoopFilter = Default;
    Discard m_skipFrame = Default;
    bool m_fast = false;
    bool m_showCorrupted = false;
};

} // namespace VeVU
