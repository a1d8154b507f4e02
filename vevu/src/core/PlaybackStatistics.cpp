#include "PlaybackStatistics.h"

#include <VeVU/VideoDecoder.h>

#include "TrackList.h"

#include <QCoreApplication>
#include <QHash>

namespace VeVU {

namespace {

// Video outputs ask for statistics on every painted frame (on the GUI thread, like every call
// on the player): describe each decoder once.
QString decoderDescription(const QString &name)
{
    static QHash<QString, QString> descriptions;
    auto it = descriptions.constFind(name);
    if (it != descriptions.constEnd())
        return *it;
    std::unique_ptr<VideoDecoder> decoder(VideoDecoder::create(name.toLatin1().constData()));
    return *descriptions.insert(name, decoder ? decoder->description() : QString());
}

QString trPlayer(const char *text)
{
    return QCoreApplication::translate("VeVU::AVPlayer", text);
}

} // namespace

void PlaybackStatistics::reset()
{
    m_probed = MediaProbe::Result();
    m_engineValues.clear();
    m_displayFps->store(0.0);
}

void PlaybackStatistics::noteEngineValue(const QString &name, const QVariant &value)
{
    m_engineValues.insert(name, value);
}

Statistics PlaybackStatistics::snapshot(const Playback &p) const
{
    Statistics s = m_probed.container;
    const QVariantMap &v = m_engineValues;
    s.url = p.url;
    if (v.contains(QStringLiteral("file-format")))
        s.format = v.value(QStringLiteral("file-format")).toString();
    // A stream of unknown length (live, or not loaded yet) has no valid duration.
    if (p.durationMs > 0)
        s.duration = QTime(0, 0).addMSecs(static_cast<int>(p.durationMs % 86400000));
    const QVariantMap metadata = v.value(QStringLiteral("metadata")).toMap();
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
        s.metadata.insert(it.key(), it.value().toString());
    const QTime now = QTime(0, 0).addMSecs(static_cast<int>(p.positionMs));
    s.video.available = false;
    for (const QVariant &t : p.tracks->tracks()) {
        const QVariantMap track = t.toMap();
        const QString type = track.value(QStringLiteral("type")).toString();
        if (!track.value(QStringLiteral("selected")).toBool())
            continue;
        if (type == QLatin1String("video") && !track.value(QStringLiteral("albumart")).toBool()) {
            s.video.available = true;
            s.video.codec = track.value(QStringLiteral("codec")).toString();
            s.video.frame_rate =
                track.value(QStringLiteral("demux-fps"), s.video.frame_rate).toDouble();
            s.video_only.width = track.value(QStringLiteral("demux-w"), s.video_only.width).toInt();
            s.video_only.height =
                track.value(QStringLiteral("demux-h"), s.video_only.height).toInt();
            s.video.decoder =
                p.currentDecoder.isEmpty() ? QStringLiteral("FFmpeg") : p.currentDecoder;
            s.video.decoder_detail = decoderDescription(s.video.decoder);
            if (!p.unusableDecoders.isEmpty())
                s.video.decoder_detail += QLatin1Char(' ')
                                          + trPlayer("(%1 did not work here)")
                                                .arg(p.unusableDecoders.join(QLatin1String(", ")));
            s.video.current_time = now;
        } else if (type == QLatin1String("audio")) {
            const int index =
                p.tracks->audioTracks().indexOf(track.value(QStringLiteral("id")).toInt());
            if (index >= 0 && index < m_probed.audio.size()) {
                s.audio = m_probed.audio.at(index).common;
                s.audio_only = m_probed.audio.at(index).only;
            }
            s.audio.available = true;
            s.audio.codec = track.value(QStringLiteral("codec")).toString();
            s.audio.decoder = QStringLiteral("FFmpeg");
            s.audio.decoder_detail = trPlayer("Software decoding with libavcodec");
            s.audio_only.sample_rate =
                track.value(QStringLiteral("demux-samplerate"), s.audio_only.sample_rate).toInt();
            s.audio_only.channels =
                track.value(QStringLiteral("demux-channel-count"), s.audio_only.channels).toInt();
            s.audio.current_time = now;
        }
    }
    if (!s.video.available) {
        s.video = Statistics::Common();
        s.video_only = Statistics::VideoOnly();
    }
    const QVariantMap params = v.value(QStringLiteral("video-params")).toMap();
    if (s.video.available && params.contains(QStringLiteral("pixelformat")))
        s.video_only.pixel_format = params.value(QStringLiteral("pixelformat")).toString();
    s.video_only.setCurrentDisplayFPSSource(m_displayFps);
    return s;
}

} // namespace VeVU
