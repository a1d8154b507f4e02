/*
 * Turns player settings into maps of engine property names and values, for creating the engine,
 * choosing decoders and starting a load. The functions keep no state between calls and set nothing
 * on the engine themselves, so whoever calls them applies the maps. decoding() asks short-lived
 * decoder objects for their options and passes the user's option hashes through checkedOptions(),
 * which sorts out names libav does not know. load() puts its map together from the small
 * conversion helpers defined before it.
 */
#include "EngineOptions.h"

#include "LogLevel.h"
#include "mpv/EngineProperties.h"

#include <QUrl>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace VeVU {
namespace EngineOptions {
namespace {

bool hasOption(const AVClass *cls, const QString &name)
{
    const QByteArray key = name.toUtf8();
    // &cls acts as an object whose first member is its AVClass pointer, so no codec or format
    // context has to be allocated. Searching the children also finds the private options of single
    // codecs and demuxers.
    return av_opt_find(&cls, key.constData(), nullptr, 0,
                       AV_OPT_SEARCH_FAKE_OBJ | AV_OPT_SEARCH_CHILDREN)
           != nullptr;
}

// Keeps the options libav knows, as text, and names the others.
QVariantMap checkedOptions(const QVariantHash &options, const AVClass *cls, const char *what,
                           QStringList &problems)
{
    QVariantMap known;
    // A QHash has no fixed order, so the problems may be listed in a different order from run to
    // run; the known options come out sorted by key.
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        if (it.value().type() == QVariant::Hash || it.value().type() == QVariant::Map)
            continue; // per-decoder property hashes are handled by the decoders
        if (hasOption(cls, it.key()))
            known.insert(it.key(), it.value().toString());
        else
            problems.append(
                QStringLiteral("Unknown %1 option '%2'").arg(QLatin1String(what), it.key()));
    }
    return known;
}

QVariantMap toMap(const QVariantHash &hash)
{
    QVariantMap map;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

// Hardware decoding starts as "no" here; decoding() supplies the real choice later. Holding a file
// open at its end would normally also pause the engine, which keepOpenPause "no" prevents, so a
// seek back goes on playing.
QVariantMap initial()
{
    return QVariantMap{
        {EngineProperty::videoOutput, QStringLiteral("null")},
        {EngineProperty::idle, QStringLiteral("yes")},
        {EngineProperty::keepOpen, QStringLiteral("yes")},
        {EngineProperty::keepOpenPause, QStringLiteral("no")},
        {EngineProperty::config, QStringLiteral("no")},
        {EngineProperty::terminal, QStringLiteral("no")},
        {EngineProperty::inputDefaultBindings, QStringLiteral("no")},
        {EngineProperty::inputVoKeyboard, QStringLiteral("no")},
        {EngineProperty::osc, QStringLiteral("no")},
        {EngineProperty::loadScripts, QStringLiteral("no")},
        {EngineProperty::loadStatsOverlay, QStringLiteral("no")},
        {EngineProperty::loadOsdConsole, QStringLiteral("no")},
        {EngineProperty::loadAutoProfiles, QStringLiteral("no")},
        {EngineProperty::ytdl, QStringLiteral("no")},
        {EngineProperty::stopScreensaver, QStringLiteral("no")},
        {EngineProperty::audioDisplay, QStringLiteral("no")},
        {EngineProperty::hwdec, QStringLiteral("no")},
        {EngineProperty::gpuHwdecInterop, QStringLiteral("no")},
        {EngineProperty::videoTimingOffset, QStringLiteral("0")},
        // Linear gain 4.0 is engine volume 100 * cbrt(4) = 158.7.
        {EngineProperty::volumeMax, QStringLiteral("160")},
        {EngineProperty::msgLevel, LogLevel::engineMessageLevels()},
    };
}

// With a renderer, decoders whose methods are "vaapi", "no" and "cuda", in that order, give
// hardwareMethods {"vaapi"} and hwdec "vaapi". The options of the third are still merged into the
// values.
Result decoding(const QVector<VideoDecoderId> &priority, const QVariantHash &videoCodecOptions,
                const QVariantHash &audioCodecOptions, const QVariantHash &formatOptions,
                bool hasRenderer)
{
    Result result;
    // The hardware decoders before the first software one are tried in their order. Every
    // listed decoder contributes its options.
    bool softwareReached = false;
    for (VideoDecoderId id : priority) {
        // The pointer owns the decoder, which lives for one round of the loop only. An id that
        // yields no decoder is skipped without a problem entry.
        std::unique_ptr<VideoDecoder> decoder(VideoDecoder::create(id));
        if (!decoder)
            continue;
        const QVariant entry = videoCodecOptions.value(decoder->name());
        // A decoder without an entry gives an invalid variant, hence an empty map, and keeps its
        // own property values.
        const QVariantMap edited =
            entry.type() == QVariant::Hash ? toMap(entry.toHash()) : entry.toMap();
        for (auto it = edited.cbegin(); it != edited.cend(); ++it)
            decoder->setProperty(it.key().toLatin1().constData(), it.value());
        // Read only after the user's properties are set, so that the options reflect them.
        // Inserting replaces, so when two decoders supply the same key, the one later in the
        // priority list wins.
        const QVariantMap own = decoder->engineOptions();
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            result.values.insert(it.key(), it.value());
        QString method = decoder->hwdecName();
        if (method.isEmpty() || method == QLatin1String("no"))
            softwareReached = true;
        if (softwareReached || result.hardwareMethods.contains(method))
            continue;
        // Without a renderer frames must come back to system memory.
        if (!hasRenderer && !method.endsWith(QLatin1String("-copy")))
            method += QLatin1String("-copy");
        result.hardwareMethods.append(method);
    }
    // Written after the loop, so this replaces a hwdec value that came from a decoder's own
    // options. An empty priority list ends up as "no".
    result.values.insert(EngineProperty::hwdec, result.hardwareMethods.isEmpty()
                                                    ? QStringLiteral("no")
                                                    : result.hardwareMethods.first());
    // The three option maps are inserted even when empty, so their keys are present in every
    // result.
    result.values.insert(
        EngineProperty::videoDecoderOptions,
        checkedOptions(videoCodecOptions, avcodec_get_class(), "video codec", result.problems));
    result.values.insert(
        EngineProperty::audioDecoderOptions,
        checkedOptions(audioCodecOptions, avcodec_get_class(), "audio codec", result.problems));
    result.values.insert(
        EngineProperty::demuxerLavfOptions,
        checkedOptions(formatOptions, avformat_get_class(), "format", result.problems));
    return result;
}

// Finds the way back from an engine method to a decoder id: "vaapi-copy" is looked up as "vaapi",
// and the first registered decoder with that name is returned. No method, "no" or an unmatched
// name gives the FFmpeg decoder.
VideoDecoderId decoderForHwdec(const QString &method)
{
    QString base = method;
    base.remove(QLatin1String("-copy"));
    if (base.isEmpty() || base == QLatin1String("no"))
        return VideoDecoderId_FFmpeg;
    for (VideoDecoderId id : VideoDecoder::registered()) {
        std::unique_ptr<VideoDecoder> decoder(VideoDecoder::create(id));
        if (decoder && decoder->hwdecName() == base)
            return id;
    }
    return VideoDecoderId_FFmpeg;
}

QString channelLayoutGraph(AudioFormat::ChannelLayout layout)
{
    // Everything is first made stereo so that mono sources route the same way.
    switch (layout) {
    case AudioFormat::ChannelLayout_Left:
        // pan keeps an output channel silent when it has no term, so the left channel plays on the
        // left side only.
        return QStringLiteral("aformat=channel_layouts=stereo,pan=stereo|c0=c0");
    case AudioFormat::ChannelLayout_Right:
        return QStringLiteral("aformat=channel_layouts=stereo,pan=stereo|c1=c1");
    case AudioFormat::ChannelLayout_Center:
        // Half of each channel keeps the sum in range: two samples at 1.0 mix to 1.0, not 2.0.
        return QStringLiteral("aformat=channel_layouts=stereo,pan=mono|c0=0.5*c0+0.5*c1");
    case AudioFormat::ChannelLayout_Stereo:
        return QStringLiteral("aformat=channel_layouts=stereo");
    case AudioFormat::ChannelLayout_Unsupported:
        break;
    }
    return QString();
}

bool isNetworkUrl(const QString &file)
{
    // A plain path gives -1 and a name that begins with "://" gives 0; neither has a scheme. An
    // http address gives 4.
    const int scheme = file.indexOf(QLatin1String("://"));
    return scheme > 0 && !file.startsWith(QLatin1String("file://"));
}

QString localPath(const QString &file)
{
    // toLocalFile() also decodes percent escapes, so "%20" in the URL becomes a space in the path.
    return file.startsWith(QLatin1String("file://")) ? QUrl(file).toLocalFile() : file;
}

double engineSpeed(double speed)
{
    // Zero and negative speeds become 0.01, and 250 becomes 100.
    return qBound(0.01, speed, 100.0);
}

QString startPosition(qint64 ms)
{
    // Any value makes the engine seek at once, and a stream that cannot seek would complain.
    return ms > 0 ? QString::number(ms / 1000.0, 'f', 3) : QStringLiteral("none");
}

// Only one of the two limits follows the value, while the other keeps its default. BufferTime 2000
// reads 2 seconds ahead, 50 packets give 50 / 25 = 2 seconds, and BufferBytes 1000 is raised to
// 4096 bytes.
QVariantMap buffering(BufferMode mode, qint64 value)
{
    constexpr double kAssumedFps = 25.0; // packets are counted as frames of this rate
    double readAheadSecs = 1.0;          // the engine's defaults
    QString maxBytes = QStringLiteral("150MiB");
    if (value > 0) {
        if (mode == BufferTime)
            readAheadSecs = value / 1000.0;
        else if (mode == BufferBytes)
            maxBytes = QString::number(qMax<qint64>(value, 4096));
        else
            readAheadSecs = value / kAssumedFps;
    }
    return QVariantMap{{EngineProperty::demuxerReadAheadSecs, readAheadSecs},
                       {EngineProperty::demuxerMaxBytes, maxBytes}};
}

double networkTimeout(bool interruptOnTimeout, qint64 timeoutMs)
{
    // A timeout that is in force never drops below one second, since 0 would turn it off: 500 ms
    // gives 1.0 and 30000 ms gives 30.0.
    return interruptOnTimeout && timeoutMs > 0 ? qMax<double>(1.0, timeoutMs / 1000.0) : 0.0;
}

// Both keys are written each time, so applying the map for 0 also undoes a rate forced earlier. 25
// gives fps 25 with correctPts false; 0 gives fps 0 with correctPts true.
QVariantMap frameRate(double forcedFps)
{
    return QVariantMap{{EngineProperty::fps, forcedFps > 0 ? forcedFps : 0.0},
                       {EngineProperty::correctPts, forcedFps <= 0}};
}

QVariantMap load(const LoadSettings &settings)
{
    // Values that are not in use are still written, such as an empty audio file list, so that
    // nothing from the previous load stays in force.
    QVariantMap values{
        {EngineProperty::videoOutput, settings.videoOutput},
        {EngineProperty::networkTimeout,
         networkTimeout(settings.interruptOnTimeout, settings.interruptTimeoutMs)},
        {EngineProperty::start, startPosition(settings.startMs)},
        {EngineProperty::pause, false},
        {EngineProperty::speed, engineSpeed(settings.speed)},
        {EngineProperty::videoSync, settings.videoSync},
        {EngineProperty::audioFiles, settings.externalAudio.isEmpty()
                                         ? QStringList()
                                         : QStringList{localPath(settings.externalAudio)}},
    };
    // Inserting a whole map merges it and replaces equal keys.
    values.insert(frameRate(settings.forcedFps));
    values.insert(buffering(settings.bufferMode, settings.bufferValue));
    return values;
}

} // namespace EngineOptions
} // namespace VeVU
