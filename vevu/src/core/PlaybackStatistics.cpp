/*
 * Merges the probe result, the engine's last values and the player's state into one Statistics
 * value. The probe supplies the base, and the engine's values replace it where they exist, so a
 * snapshot taken before the probe ends is merely less complete. The display frame rate is shared
 * through an atomic instead of being copied.
 */
#include "PlaybackStatistics.h"

#include <VeVU/VideoDecoder.h>

#include "TrackList.h"
#include "mpv/EngineProperties.h"

#include <QCoreApplication>
#include <QHash>

namespace VeVU {

namespace {

// Video outputs ask for statistics on every painted frame (on the GUI thread, like every call
// on the player): describe each decoder once.
QString decoderDescription(const QString &name)
{
    // The cache has no lock and depends on all calls coming from one thread.
    static QHash<QString, QString> descriptions;
    auto it = descriptions.constFind(name);
    if (it != descriptions.constEnd())
        return *it;
    std::unique_ptr<VideoDecoder> decoder(VideoDecoder::create(name.toLatin1().constData()));
    // A name for which no decoder can be created is cached too, with an empty description.
    return *descriptions.insert(name, decoder ? decoder->description() : QString());
}

// Looks texts up in the AVPlayer translation context, so its strings must be listed under that
// context.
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

// p.tracks is used without a check and must not be null.
Statistics PlaybackStatistics::snapshot(const Playback &p) const
{
    Statistics s = m_probed.container;
    const QVariantMap &v = m_engineValues;
    s.url = p.url;
    if (v.contains(EngineProperty::fileFormat))
        s.format = v.value(EngineProperty::fileFormat).toString();
    // A stream of unknown length (live, or not loaded yet) has no valid duration.
    if (p.durationMs > 0)
        s.duration = QTime(0, 0).addMSecs(static_cast<int>(p.durationMs % 86400000));
    const QVariantMap metadata = v.value(EngineProperty::metadata).toMap();
    // Engine tags replace probed ones of the same key; the other probed tags stay.
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
        s.metadata.insert(it.key(), it.value().toString());
    const QTime now = QTime(0, 0).addMSecs(static_cast<int>(p.positionMs));
    // The probe may have found a video that is not being played, so only a selected video track
    // turns this on again.
    s.video.available = false;
    for (const QVariant &t : p.tracks->tracks()) {
        const QVariantMap track = t.toMap();
        const QString type = track.value(EngineField::type).toString();
        if (!track.value(EngineField::selected).toBool())
            continue;
        if (type == QLatin1String("video") && !track.value(EngineField::albumArt).toBool()) {
            s.video.available = true;
            s.video.codec = track.value(EngineField::codec).toString();
            // The probed value serves as the default when the track does not carry the field.
            s.video.frame_rate = track.value(EngineField::demuxFps, s.video.frame_rate).toDouble();
            s.video_only.width = track.value(EngineField::demuxWidth, s.video_only.width).toInt();
            s.video_only.height =
                track.value(EngineField::demuxHeight, s.video_only.height).toInt();
            s.video.decoder =
                p.currentDecoder.isEmpty() ? QStringLiteral("FFmpeg") : p.currentDecoder;
            s.video.decoder_detail = decoderDescription(s.video.decoder);
            if (!p.unusableDecoders.isEmpty())
                s.video.decoder_detail += QLatin1Char(' ')
                                          + trPlayer("(%1 did not work here)")
                                                .arg(p.unusableDecoders.join(QLatin1String(", ")));
            s.video.current_time = now;
        } else if (type == QLatin1String("audio")) {
            // Turns the engine's track id into a position among the audio tracks: with ids 1 and
            // 2, id 2 gives index 1, the second probed stream. A track beyond the probed ones gets
            // only the engine's values.
            const int index = p.tracks->audioTracks().indexOf(track.value(EngineField::id).toInt());
            if (index >= 0 && index < m_probed.audio.size()) {
                s.audio = m_probed.audio.at(index).common;
                s.audio_only = m_probed.audio.at(index).only;
            }
            s.audio.available = true;
            s.audio.codec = track.value(EngineField::codec).toString();
            s.audio.decoder = QStringLiteral("FFmpeg");
            s.audio.decoder_detail = trPlayer("Software decoding with libavcodec");
            s.audio_only.sample_rate =
                track.value(EngineField::demuxSampleRate, s.audio_only.sample_rate).toInt();
            s.audio_only.channels =
                track.value(EngineField::demuxChannelCount, s.audio_only.channels).toInt();
            s.audio.current_time = now;
        }
    }
    // Drops the probed video details when no video is selected, such as in audio-only playback.
    if (!s.video.available) {
        s.video = Statistics::Common();
        s.video_only = Statistics::VideoOnly();
    }
    // The pixel format the engine reports for the playing video takes precedence over the probed
    // one.
    const QVariantMap params = v.value(EngineProperty::videoParams).toMap();
    if (s.video.available && params.contains(EngineField::pixelFormat))
        s.video_only.pixel_format = params.value(EngineField::pixelFormat).toString();
    // Has to follow the reset of video_only above, which would discard the source.
    s.video_only.setCurrentDisplayFPSSource(m_displayFps);
    return s;
}

} // namespace VeVU
