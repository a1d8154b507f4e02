/*
 * Turns requests for the frame at a given time into images on a worker thread. request() stores
 * its arguments in a single slot under the mutex and wakes run(), which empties the slot and
 * decodes without holding the lock. The kyr index or the open FFmpeg source is kept while requests
 * stay on the same file, so stepping through one file does not reopen it. Results leave through
 * m_done on the worker thread. The destructor sets m_quit, which breaks off file reading and the
 * decode loop, and then joins the thread.
 */
#include "PreviewDecoder.h"

#include "kyr/KyrFrameIndex.h"
#include "kyr/KyrPreview.h"

#include <QCoreApplication>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace VeVU {

namespace {

QString ffmpegError(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

QSize fitted(const QSize &frame, const QSize &box)
{
    // An empty box asks for the frame's own size. Otherwise the frame is scaled up or down to fit:
    // 1920x1080 in 320x320 gives 320x180. Extremely flat frames are kept at least one pixel high
    // and wide.
    if (box.isEmpty())
        return frame;
    return frame.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

// An open file with its video decoder, kept between requests for the same file.
class PreviewDecoder::Source
{
public:
    explicit Source(const std::atomic_bool *quit) : m_quit(quit) {}
    ~Source()
    {
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
    }

    // On failure the members may be partly set up. The caller then drops the whole Source, whose
    // destructor frees what exists.
    bool open(const QString &file, QString *error)
    {
        const QByteArray path = file.toUtf8();
        m_format = avformat_alloc_context();
        if (!m_format) {
            *error = QStringLiteral("out of memory");
            return false;
        }
        // Reading stops when the decoder is destroyed, so its owner never waits for a slow file.
        m_format->interrupt_callback.callback = [](void *quit) -> int {
            return static_cast<const std::atomic_bool *>(quit)->load();
        };
        // FFmpeg takes a plain void pointer here; the callback only reads the flag through it.
        m_format->interrupt_callback.opaque = const_cast<std::atomic_bool *>(m_quit);
        int result = avformat_open_input(&m_format, path.constData(), nullptr, nullptr);
        if (result >= 0)
            result = avformat_find_stream_info(m_format, nullptr);
        if (result >= 0)
            result = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (result < 0) {
            *error = file + QLatin1String(": ") + ffmpegError(result);
            return false;
        }
        m_stream = m_format->streams[result];
        const AVCodec *decoder = avcodec_find_decoder(m_stream->codecpar->codec_id);
        m_codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        if (!m_codec || avcodec_parameters_to_context(m_codec, m_stream->codecpar) < 0
            || avcodec_open2(m_codec, decoder, nullptr) < 0) {
            *error = file + QLatin1String(": no decoder for the video");
            return false;
        }
        return true;
    }

    // The last frame starting at or before `ms`.
    QImage frameAt(qint64 ms, const QSize &box, QString *error)
    {
        const AVRational tb = m_stream->time_base;
        const int64_t start = m_stream->start_time != AV_NOPTS_VALUE ? m_stream->start_time : 0;
        // Stream timestamps count in the stream's time base and need not begin at zero. With a
        // time base of 1/90000 and a start of 9000, 1500 ms becomes 9000 + 135000 = 144000.
        const int64_t target = start + av_rescale_q(ms, AVRational{1, 1000}, tb);
        // Seeking backward aims for a key frame at or before the target, from which decoding can
        // run forward to the wanted frame.
        int result = av_seek_frame(m_format, m_stream->index, target, AVSEEK_FLAG_BACKWARD);
        if (result < 0) {
            *error = ffmpegError(result);
            return {};
        }
        // The codec is reused between requests, so frames and references from the previous
        // position have to go before packets from the new one arrive.
        avcodec_flush_buffers(m_codec);
        AVFrame *frame = av_frame_alloc();
        AVFrame *kept = av_frame_alloc();
        AVPacket *packet = av_packet_alloc();
        bool done = false;
        bool flushing = false;
        while (!done && !*m_quit) {
            if (!flushing) {
                result = av_read_frame(m_format, packet);
                if (result < 0) {
                    flushing = true;
                    // At the end of the file, or on a read error, a null packet makes the decoder
                    // hand out the frames it still holds back. The inner loop collects them and
                    // the outer loop then ends.
                    avcodec_send_packet(m_codec, nullptr);
                } else if (packet->stream_index == m_stream->index) {
                    avcodec_send_packet(m_codec, packet);
                }
                av_packet_unref(packet);
            }
            while (!done && avcodec_receive_frame(m_codec, frame) >= 0) {
                const int64_t pts = frame->best_effort_timestamp;
                // With frames at 0, 40 and 80 and a target of 50, 40 is held in kept when 80
                // arrives and ends the search. If the first frame is already past the target, it
                // is taken for want of an earlier one.
                if (kept->buf[0] && pts != AV_NOPTS_VALUE && pts > target) {
                    done = true; // the kept frame is the one on screen at the target
                } else {
                    av_frame_unref(kept);
                    av_frame_move_ref(kept, frame);
                    // An exact hit needs no look at the following frame. A frame without a
                    // timestamp replaces the kept one but cannot end the search.
                    done = pts != AV_NOPTS_VALUE && pts == target;
                }
                av_frame_unref(frame);
            }
            if (flushing)
                break;
        }
        QImage image = kept->buf[0] ? toImage(kept, box) : QImage();
        if (image.isNull() && error->isEmpty())
            *error = QStringLiteral("no frame at %1 ms").arg(ms);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_frame_free(&kept);
        return image;
    }

    QString file;

private:
    QImage toImage(const AVFrame *frame, const QSize &box)
    {
        const QSize size = fitted(QSize(frame->width, frame->height), box);
        QImage image(size, QImage::Format_RGB32);
        SwsContext *scaler = sws_getContext(
            frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), size.width(),
            size.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler || image.isNull())
            return {};
        // The scaler writes straight into the image's memory. The stride must come from
        // bytesPerLine(), because QImage may pad its rows.
        uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        sws_freeContext(scaler);
        return image;
    }

    const std::atomic_bool *m_quit;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
};

PreviewDecoder::PreviewDecoder(Done done) : m_done(std::move(done))
{
    // Started in the body, when the members that run() uses are already constructed.
    m_thread = std::thread([this] { run(); });
}

PreviewDecoder::~PreviewDecoder()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex although it is atomic: otherwise the thread could test the
        // condition, miss the notification and then sleep forever, and join() would never return.
        m_quit = true;
        m_pending.reset();
    }
    m_wake.notify_one();
    m_thread.join();
}

quint64 PreviewDecoder::request(const QString &file, qint64 ms, const QSize &size)
{
    quint64 id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = ++m_lastId;
        // Overwrites a request that has not been started; that one's id never gets an answer. Ids
        // only grow, so a caller can recognise the newest.
        m_pending = Request{id, file, ms, size};
    }
    m_wake.notify_one();
    return id;
}

void PreviewDecoder::run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || m_pending; });
            if (m_quit)
                return;
            // Taken out under the lock, so request() can fill the slot again while this one is
            // being decoded.
            request = *m_pending;
            m_pending.reset();
        }
        // kyr streams carry thumbnails: the fast path, without FFmpeg.
        if (m_kyrIndex && m_kyrIndex->path() != request.file)
            m_kyrIndex.reset();
        if (!m_kyrIndex && KyrFrameIndex::isKyrFile(request.file))
            m_kyrIndex = std::make_unique<KyrFrameIndex>(request.file);
        if (m_kyrIndex) {
            const QImage image = kyrPreviewImage(*m_kyrIndex, request.ms, 25.0, request.size);
            // Once the destructor has begun, no further result is started.
            if (m_quit)
                return;
            m_done(request.id, image,
                   image.isNull() ? QCoreApplication::translate(
                       "VeVU::VideoPreviewWidget", "The kyr frame could not be decoded")
                                  : QString());
            continue;
        }
        QString error;
        if (!m_source || m_source->file != request.file) {
            m_source = std::make_unique<Source>(&m_quit);
            if (!m_source->open(request.file, &error)) {
                // Dropping the failed source makes the next request for this file try to open it
                // again.
                m_source.reset();
                m_done(request.id, {}, error);
                continue;
            }
            // Recorded only after a successful open, as this name decides whether the source is
            // reused.
            m_source->file = request.file;
        }
        const QImage image = m_source->frameAt(qMax<qint64>(0, request.ms), request.size, &error);
        if (m_quit)
            return;
        m_done(request.id, image, image.isNull() ? error : QString());
    }
}

} // namespace VeVU
