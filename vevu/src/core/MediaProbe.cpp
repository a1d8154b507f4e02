/*
 * Reads a media's properties with libavformat on a worker thread and leaves them in m_result.
 * run() opens the input, copies what the headers state, then lets scanPackets() read the first
 * packets to fill the gaps. libavformat polls interruptCallback() while it blocks, which is how
 * cancel() and the deadline end a slow read. The result is written without a lock, so readers must
 * wait for finished().
 */
#include "MediaProbe.h"

#include <QDateTime>
#include <QUrl>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace VeVU {
namespace {

// QTime is a time of day, so a length of 25 hours reads as 01:00:00.
QTime timeFromMs(qint64 ms)
{
    return QTime(0, 0).addMSecs(static_cast<int>(ms));
}

// Converts stream ticks to milliseconds: 180000 ticks of 1/90000 s give 2000. An unknown value
// becomes 0, so callers that must tell the two apart test for AV_NOPTS_VALUE themselves.
qint64 streamMs(const AVStream *stream, int64_t value)
{
    if (value == AV_NOPTS_VALUE)
        return 0;
    return av_rescale_q(value, stream->time_base, AVRational{1, 1000});
}

QHash<QString, QString> tags(const AVDictionary *dictionary)
{
    QHash<QString, QString> result;
    const AVDictionaryEntry *entry = nullptr;
    // Handing back the previous entry makes the search go on from it. A key that occurs twice
    // keeps its last value.
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
        result.insert(QString::fromUtf8(entry->key), QString::fromUtf8(entry->value));
    return result;
}

void fillCommon(Statistics::Common &common, const AVStream *stream)
{
    const AVCodecParameters *par = stream->codecpar;
    common.available = true;
    common.codec = QString::fromLatin1(avcodec_get_name(par->codec_id));
    if (const AVCodecDescriptor *descriptor = avcodec_descriptor_get(par->codec_id))
        common.codec_long = QString::fromUtf8(descriptor->long_name);
    common.bit_rate = par->bit_rate;
    common.frames = stream->nb_frames;
    common.start_time = timeFromMs(streamMs(stream, stream->start_time));
    common.total_time = timeFromMs(streamMs(stream, stream->duration));
    // A zero denominator means an unknown rate and must not reach the division in av_q2d().
    common.frame_rate = stream->avg_frame_rate.den ? av_q2d(stream->avg_frame_rate) : 0;
    common.metadata = tags(stream->metadata);
}

// The decoder of a video stream, opened for the coded size of its first picture.
struct CodedSizeDecoder {
    // Afterwards the context is either open or null: a failed open frees it and resets the
    // pointer, which decode() checks.
    explicit CodedSizeDecoder(const AVCodecParameters *par)
    {
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        context = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!context)
            return;
        // Frame threading would hold pictures back; one thread gives the first picture after fewer
        // packets.
        context->thread_count = 1;
        if (avcodec_parameters_to_context(context, par) < 0
            || avcodec_open2(context, codec, nullptr) < 0)
            avcodec_free_context(&context);
        frame = av_frame_alloc();
    }
    ~CodedSizeDecoder()
    {
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
    // True once a picture came out: the decoder then knows the coded size from the stream.
    bool decode(const AVPacket *packet)
    {
        // After the first picture further packets are not decoded, which keeps the scan cheap.
        if (!context || done)
            return done;
        // Receiving fails while the decoder still needs more input, so the next packet simply
        // tries again.
        if (avcodec_send_packet(context, packet) >= 0 && avcodec_receive_frame(context, frame) >= 0)
            done = context->coded_width > 0 && context->coded_height > 0;
        return done;
    }
    // The open decoder once a picture came out, else null.
    const AVCodecContext *decoded() const { return done ? context : nullptr; }
    AVCodecContext *context = nullptr;
    AVFrame *frame = nullptr;
    bool done = false;
};

// Bytes and time covered by the packets of one stream, for a bit rate the container lacks.
struct PacketSpan {
    qint64 bytes = 0;
    int64_t first = AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;

    // Packets come in decoding order, so presentation times can step back; the span therefore
    // keeps the smallest start and the largest end. A packet without any timestamp adds only its
    // bytes.
    void add(const AVPacket *packet)
    {
        bytes += packet->size;
        const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (at == AV_NOPTS_VALUE)
            return;
        if (first == AV_NOPTS_VALUE || at < first)
            first = at;
        const int64_t stop = at + qMax<int64_t>(0, packet->duration);
        if (end == AV_NOPTS_VALUE || stop > end)
            end = stop;
    }
    qint64 bitRate(const AVStream *stream) const
    {
        const qint64 ms = first == AV_NOPTS_VALUE ? 0 : streamMs(stream, end - first);
        // 250000 bytes over 2000 ms give 1000000 bits per second. A span without length gives 0,
        // meaning unknown.
        return ms > 0 ? bytes * 8 * 1000 / ms : 0;
    }
};

// From the first packets of the file: the video's key frame distance and coded size, the frame
// count, and the bit rates the container does not state.
void scanPackets(AVFormatContext *format, int videoIndex, Statistics &stats,
                 QVector<MediaProbe::AudioStream> &audio, const QVector<int> &audioIndexes)
{
    const AVStream *video = format->streams[videoIndex];
    CodedSizeDecoder decoder(video->codecpar);
    QVector<PacketSpan> spans(int(format->nb_streams));
    AVPacket *packet = av_packet_alloc(); // without one, the scan is skipped
    qint64 counted = 0;
    qint64 lastKey = -1;
    int gop = 0;
    // Only video packets count towards the 600, so at 25 frames per second about 24 seconds are
    // read. End of file, a read error or an interrupt stops the loop earlier.
    while (packet && counted < 600 && av_read_frame(format, packet) >= 0) {
        // Some demuxers add streams while reading; those have no span and are passed over.
        if (packet->stream_index >= 0 && packet->stream_index < spans.size())
            spans[packet->stream_index].add(packet);
        if (packet->stream_index == videoIndex) {
            if (packet->flags & AV_PKT_FLAG_KEY) {
                // Only the first distance between two key frames is kept: keys at packets 0 and
                // 250 give 250. With fewer than two keys the size stays 0.
                if (lastKey >= 0 && gop == 0)
                    gop = static_cast<int>(counted - lastKey);
                lastKey = counted;
            }
            decoder.decode(packet);
            ++counted;
        }
        // Each successful read hands over a reference that must be released before the packet is
        // reused.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    stats.video_only.gop_size = gop;
    // The picture's size in the stream (macroblocks, before cropping), as the decoder reads it.
    const AVCodecContext *decoded = decoder.decoded();
    stats.video_only.coded_width = decoded ? decoded->coded_width : video->codecpar->width;
    stats.video_only.coded_height = decoded ? decoded->coded_height : video->codecpar->height;
    // An average over the scanned part only, used when the container states no rate.
    if (stats.video.bit_rate <= 0)
        stats.video.bit_rate = spans.at(videoIndex).bitRate(video);
    // Entry i of audioIndexes is the stream index of audio[i]; run() appends to both together.
    for (int i = 0; i < audio.size() && i < audioIndexes.size(); ++i) {
        if (audio[i].common.bit_rate <= 0)
            audio[i].common.bit_rate =
                spans.at(audioIndexes.at(i)).bitRate(format->streams[audioIndexes.at(i)]);
    }
    // Estimated from length and rate: 10 s at 25 frames per second give 250. It needs total_time,
    // so fillTotalTime() has to run before the scan.
    if (stats.video.frames <= 0 && stats.video.frame_rate > 0)
        stats.video.frames =
            qRound64(QTime(0, 0).msecsTo(stats.video.total_time) / 1000.0 * stats.video.frame_rate);
}

// Containers such as Matroska give no stream durations: the stream lasts as long as the file.
void fillTotalTime(Statistics::Common &common, const AVStream *stream,
                   const AVFormatContext *format)
{
    if (stream->duration != AV_NOPTS_VALUE || format->duration == AV_NOPTS_VALUE)
        return;
    const qint64 start = QTime(0, 0).msecsTo(common.start_time);
    // The file's duration is in microseconds: a 60 s file whose stream starts at 2 s gives 60000 -
    // 2000 = 58000 ms.
    common.total_time = timeFromMs(qMax<qint64>(0, format->duration / 1000 - start));
}

} // namespace

MediaProbe::MediaProbe(const QString &url, qint64 timeoutMs, QObject *parent)
    : QThread(parent), m_url(url), m_timeoutMs(timeoutMs)
{}

MediaProbe::~MediaProbe()
{
    // Cancelling first keeps wait() from lasting until the deadline; the thread uses this object
    // and must end before it.
    cancel();
    wait();
}

// A non-zero return makes libavformat abort the blocking call.
int MediaProbe::interruptCallback(void *self)
{
    auto *probe = static_cast<MediaProbe *>(self);
    return probe->m_cancelled || QDateTime::currentMSecsSinceEpoch() > probe->m_deadlineMs;
}

void MediaProbe::run()
{
    // One deadline covers opening, stream analysis and the packet scan; a timeout of 0 or less
    // means 30 seconds.
    m_deadlineMs = QDateTime::currentMSecsSinceEpoch() + (m_timeoutMs > 0 ? m_timeoutMs : 30000);
    AVFormatContext *format = avformat_alloc_context();
    // Set before opening, so that the opening itself can be interrupted.
    format->interrupt_callback = AVIOInterruptCB{&MediaProbe::interruptCallback, this};
    const QUrl url(m_url);
    const QByteArray path = url.isLocalFile() ? url.toLocalFile().toUtf8() : m_url.toUtf8();
    if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0)
        return; // the context is freed on failure
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        Statistics &stats = m_result.container;
        stats.format = QString::fromLatin1(format->iformat->name);
        stats.bit_rate = format->bit_rate;
        stats.start_time =
            timeFromMs(format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time / 1000);
        stats.duration =
            timeFromMs(format->duration == AV_NOPTS_VALUE ? 0 : format->duration / 1000);
        stats.metadata = tags(format->metadata);
        int videoIndex = -1;
        QVector<int> audioIndexes;
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream *stream = format->streams[i];
            const AVCodecParameters *par = stream->codecpar;
            // The first real video stream is taken; attached pictures such as cover art are
            // skipped.
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0
                && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                videoIndex = static_cast<int>(i);
                fillCommon(stats.video, stream);
                fillTotalTime(stats.video, stream, format);
                stats.video_only.width = par->width;
                stats.video_only.height = par->height;
                if (const char *name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format)))
                    stats.video_only.pixel_format = QString::fromLatin1(name);
            } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
                AudioStream audio;
                fillCommon(audio.common, stream);
                fillTotalTime(audio.common, stream, format);
                audioIndexes.append(int(i));
                audio.only.sample_rate = par->sample_rate;
                audio.only.channels = par->ch_layout.nb_channels;
                char layout[128] = {0};
                if (av_channel_layout_describe(&par->ch_layout, layout, sizeof layout) > 0)
                    audio.only.channel_layout = QString::fromLatin1(layout);
                if (const char *name =
                        av_get_sample_fmt_name(static_cast<AVSampleFormat>(par->format)))
                    audio.only.sample_format = QString::fromLatin1(name);
                audio.only.frame_size = par->frame_size;
                audio.only.block_align = par->block_align;
                // Appended in stream order, which PlaybackStatistics relies on to match an audio
                // track to its entry.
                m_result.audio.append(audio);
            }
        }
        // Without a video stream nothing is scanned, and audio bit rates stay as the container
        // gave them.
        if (videoIndex >= 0)
            scanPackets(format, videoIndex, stats, m_result.audio, audioIndexes);
        // A scan cut short by the deadline still counts as ok; a cancelled probe does not.
        m_result.ok = !m_cancelled;
    }
    avformat_close_input(&format);
}

} // namespace VeVU
