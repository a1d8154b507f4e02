/*
 * Describes the software decoder to the user and turns its settings into engine options. The
 * constructor attaches a help text to each property, and engineOptions() gives the values as they
 * are at the time of the call, so a later change needs a new call to be seen.
 */
#include "VideoDecoderFFmpeg.h"

#include "mpv/EngineProperties.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace VeVU {
namespace {
// Indexed by the Discard enum, so the order must match it: BiDir has the value 3 and gives
// "bidir".
const char *const kDiscardNames[] = {"none", "default", "nonref", "bidir", "nonkey", "all"};
}

VideoDecoderFFmpeg::VideoDecoderFFmpeg(QObject *parent) : VideoDecoder(parent)
{
    setDetail("threads", tr("Decoding threads. 0: as many as the processor has"));
    setDetail("skipLoopFilter", tr("Frames whose deblocking is skipped: faster, blockier"));
    setDetail("skipFrame", tr("Frames that are not decoded at all"));
    setDetail("fast", tr("Allow speed tricks that break the standard (H.264 only)"));
    setDetail("showCorruptedFrames", tr("Show frames even when they are known to be damaged"));
}

VideoDecoderId VideoDecoderFFmpeg::id() const
{
    return VideoDecoderId_FFmpeg;
}

QString VideoDecoderFFmpeg::description() const
{
    return tr("FFmpeg software decoder, libavcodec %1").arg(QLatin1String(LIBAVCODEC_IDENT));
}

QVariantMap VideoDecoderFFmpeg::engineOptions() const
{
    // A Discard value is used as an index without a check, so it must be one of the enum's six
    // values.
    return QVariantMap{
        {EngineProperty::videoDecoderThreads, m_threads},
        {EngineProperty::videoDecoderSkipLoopFilter,
         QLatin1String(kDiscardNames[m_skipLoopFilter])},
        {EngineProperty::videoDecoderSkipFrame, QLatin1String(kDiscardNames[m_skipFrame])},
        {EngineProperty::videoDecoderFast, m_fast},
        {EngineProperty::videoDecoderShowAll, m_showCorrupted},
    };
}

} // namespace VeVU
