/*
 * Turns a kyr file into something the engine can play as raw video. prepare() checks the library,
 * the frame index and the stream protocol in that order, then stores a URL and a comma-joined list
 * of demuxer options for the caller to load. It also copies what addStatistics() reports later,
 * because the index it builds is gone when it returns.
 */
#include "KyrPlayback.h"

#include "KyrFrameIndex.h"
#include "KyrLibrary.h"
#include "KyrParallelDecoder.h"
#include "KyrStreamSource.h"
#include "mpv/EngineProperties.h"

#include <QCoreApplication>
#include <QStringList>

namespace VeVU {

namespace {

constexpr double kDefaultKyrFps = 25.0;
constexpr int kKyrDemuxerPictures = 3; // raw kyr pictures the demuxer reads ahead

// One per-file option of a load, as the engine takes them: name=value.
QString option(QLatin1String name, const QString &value)
{
    return QString(name) + QLatin1Char('=') + value;
}

// The messages keep the context of the player that shows them.
QString trPlayer(const char *text)
{
    // The text arrives in a variable, so the callers wrap their literals in QT_TRANSLATE_NOOP for
    // the translation tools to find them.
    return QCoreApplication::translate("VeVU::AVPlayer", text);
}

} // namespace

bool KyrPlayback::handles(const QString &path)
{
    return KyrFrameIndex::isKyrFile(path);
}

// The object is reset first and m_active is set only after all checks have passed, so a failed
// call leaves nothing of an earlier stream behind.
AVError KyrPlayback::prepare(const QString &file, const QString &path, double forcedFps,
                             MpvSession *session)
{
    *this = KyrPlayback();
    const KyrLibrary *library = KyrLibrary::instance();
    if (!library)
        return AVError(AVError::OpenError,
                       trPlayer(QT_TRANSLATE_NOOP(
                                    "VeVU::AVPlayer",
                                    "%1: kyr streams need the libkyr library, which could not be "
                                    "loaded: %2"))
                           .arg(file, KyrLibrary::errorString()));
    const KyrFrameIndex index(path);
    if (!index.isValid())
        return AVError(AVError::FormatError, index.errorString());
    if (!KyrStreamSource::installProtocol(session))
        return AVError(AVError::OpenError,
                       trPlayer(QT_TRANSLATE_NOOP("VeVU::AVPlayer",
                                                  "%1: the engine does not take the kyr stream"))
                           .arg(file));
    m_active = true;
    m_url = KyrStreamSource::urlFor(index.path());
    m_version = index.versionName();
    m_pixelFormat = index.pixelFormatName();
    m_library = library->versionText();
    m_width = index.width();
    m_height = index.height();
    m_frames = index.frameCount();
    m_fps = forcedFps > 0 ? forcedFps : kDefaultKyrFps;
    const qint64 pictureSize = index.pictureSize();
    namespace P = EngineProperty;
    // Raw pictures carry no header, so the demuxer has to be told size, rate and format, and they
    // must agree with pictureSize. For 1080p 4:2:0 at 25 fps the read-ahead comes to 0.12 s and
    // 9331200 bytes.
    QStringList options{
        option(P::demuxer, QStringLiteral("rawvideo")),
        option(P::demuxerRawVideoWidth, QString::number(m_width)),
        option(P::demuxerRawVideoHeight, QString::number(m_height)),
        option(P::demuxerRawVideoFps, QString::number(m_fps, 'g', 10)),
        option(P::demuxerRawVideoFormat, m_pixelFormat),
        option(P::demuxerRawVideoSize, QString::number(pictureSize)),
        // The stream decodes ahead by itself: the demuxer holds only a few of its raw pictures
        // (a second of them would be 75 MB at 1080p), and none behind.
        option(P::demuxerReadAheadSecs, QString::number(kKyrDemuxerPictures / m_fps, 'g', 6)),
        option(P::demuxerMaxBytes, QString::number(kKyrDemuxerPictures * pictureSize)),
        option(P::demuxerMaxBackBytes, QStringLiteral("0")),
    };
    // Places the chroma samples midway between the luma samples, as in MPEG-1 and JPEG. Only 4:2:0
    // gets this filter.
    if (index.format() == KYR_FORMAT_YUV420)
        options.append(
            option(P::videoFiltersAppend, QStringLiteral("format:chroma-location=mpeg1/jpeg")));
    // The comma separates options, so no value may contain one. QString::number keeps to this by
    // writing a decimal point whatever the locale.
    m_fileOptions = options.join(QLatin1Char(','));
    return AVError();
}

void KyrPlayback::addStatistics(Statistics &s) const
{
    s.format = QStringLiteral("kyr");
    s.video.codec = QStringLiteral("kyr");
    s.video.codec_long = QStringLiteral("kyr %1").arg(m_version);
    s.video.decoder = QStringLiteral("libkyr");
    s.video.decoder_detail =
        trPlayer(
            QT_TRANSLATE_NOOP("VeVU::AVPlayer", "libkyr %1, frames decoded ahead on %2 threads"))
            .arg(m_library)
            .arg(KyrParallelDecoder::defaultWorkerCount());
    s.video.frames = m_frames;
    s.video.frame_rate = m_fps;
    // Needs a successful prepare() first, since m_fps starts at 0 and is the divisor here. 250
    // frames at 25 fps give 10000 ms.
    s.video.total_time = QTime(0, 0).addMSecs(static_cast<int>(m_frames * 1000.0 / m_fps));
    // Each frame is a key frame, hence a group of one picture.
    s.video_only.gop_size = 1;
    s.video_only.width = s.video_only.coded_width = m_width;
    s.video_only.height = s.video_only.coded_height = m_height;
    s.video_only.pixel_format = m_pixelFormat;
}

} // namespace VeVU
