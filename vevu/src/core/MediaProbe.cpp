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

QTime timeFromMs(qint64 ms)
{
    return QTime(0, 0).addMSecs(static_cast<int>(ms));
}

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
    common.frame_rate = stream->avg_frame_rate.den ? av_q2d(stream->avg_frame_rate) : 0;
    common.metadata = tags(stream->metadata);
}

void fillCodedSize(Statistics::VideoOnly &video, const AVCodecParameters *par)
{
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context)
        return;
    int width = par->width;
    int height = par->height;
    context->thread_count = 1;
    // Alignment depends on the pixel format, unknown when probing stopped early.
    if (avcodec_parameters_to_context(context, par) >= 0 && context->pix_fmt != AV_PIX_FMT_NONE
        && avcodec_open2(context, codec, nullptr) >= 0 && context->pix_fmt != AV_PIX_FMT_NONE)
        avcodec_align_dimensions(context, &width, &height);
    video.coded_width = width;
    video.coded_height = height;
    avcodec_free_context(&context);
}

// Key frame distance and frame count from the first packets of the stream.
void scanVideoPackets(AVFormatContext *format, int index, Statistics &stats)
{
    AVPacket *packet = av_packet_alloc();
    qint64 counted = 0;
    qint64 lastKey = -1;
    int gop = 0;
    while (counted < 600 && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            if (packet->flags & AV_PKT_FLAG_KEY) {
                if (lastKey >= 0 && gop == 0)
                    gop = static_cast<int>(counted - lastKey);
                lastKey = counted;
            }
            ++counted;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    stats.video_only.gop_size = gop;
    if (stats.video.frames <= 0 && stats.video.frame_rate > 0)
        stats.video.frames =
            qRound64(QTime(0, 0).msecsTo(stats.duration) / 1000.0 * stats.video.frame_rate);
}

} // namespace

MediaProbe::MediaProbe(const QString &url, qint64 timeoutMs, QObject *parent)
    : QThread(parent), m_url(url), m_timeoutMs(timeoutMs)
{}

MediaProbe::~MediaProbe()
{
    cancel();
    wait();
}

int MediaProbe::interruptCallback(void *self)
{
    auto *probe = static_cast<MediaProbe *>(self);
    return probe->m_cancelled || QDateTime::currentMSecsSinceEpoch() > probe->m_deadlineMs;
}

void MediaProbe::run()
{
    m_deadlineMs = QDateTime::currentMSecsSinceEpoch() + (m_timeoutMs > 0 ? m_timeoutMs : 30000);
    AVFormatContext *format = avformat_alloc_context();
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
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream *stream = format->streams[i];
            const AVCodecParameters *par = stream->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0
                && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                videoIndex = static_cast<int>(i);
                fillCommon(stats.video, stream);
                stats.video_only.width = par->width;
                stats.video_only.height = par->height;
                if (const char *name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format)))
                    stats.video_only.pixel_format = QString::fromLatin1(name);
                fillCodedSize(stats.video_only, par);
            } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
                AudioStream audio;
                fillCommon(audio.common, stream);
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
                m_result.audio.append(audio);
            }
        }
        if (videoIndex >= 0)
            scanVideoPackets(format, videoIndex, stats);
        m_result.ok = !m_cancelled;
    }
    avformat_close_input(&format);
}

} // namespace VeVU
