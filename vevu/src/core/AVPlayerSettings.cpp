/*
 * Keeps what the user asked for in the shared private state and translates it for the engine.
 * Setters store a checked value and then either set engine properties directly or call an apply
 * method, which rebuilds a whole group of them from the stored state. AVPlayer::applyLoadOptions()
 * calls the same apply methods before a load, so values stored while nothing plays are used then.
 * Getters return stored values and never wait for the engine.
 */
#include "AVPlayerPrivate.h"

#include <VeVU/AudioOutput.h>
#include <VeVU/LibAVFilterAudio.h>
#include <VeVU/LibAVFilterVideo.h>
#include <VeVU/VideoOutput.h>

#include "EngineOptions.h"
#include "mpv/EngineProperties.h"
#include "mpv/MpvSession.h"

#include <QUrl>

// The settings of a player: each is kept, and passed to the engine at once or with the next
// load. Tracks, filters and the renderer are settings too, though they take effect at once.

namespace VeVU {

namespace {
// Used for an interval of 0 or less, which would otherwise make the timer fire without a pause.
constexpr int kDefaultNotifyMs = 500;
} // namespace

QString AVPlayer::file() const
{
    return d->file;
}
bool AVPlayer::isPlaying() const
{
    return d->playing;
}
bool AVPlayer::isPaused() const
{
    return d->paused;
}
MediaStatus AVPlayer::mediaStatus() const
{
    return d->status;
}
bool AVPlayer::isSeekable() const
{
    return d->seekable;
}
// The last reported position, not a fresh question to the engine, so it moves in the steps of
// those reports.
qint64 AVPlayer::position() const
{
    return d->positionMs;
}
qint64 AVPlayer::duration() const
{
    return d->durationMs;
}
// The end of the media itself; stopPosition() takes the user's stop position into account.
qint64 AVPlayer::mediaStopPosition() const
{
    return d->durationMs;
}
qint64 AVPlayer::startPosition() const
{
    return d->startMs;
}
int AVPlayer::repeat() const
{
    return d->repeatMax;
}
// Is 0 during the first pass and -1 when nothing plays.
int AVPlayer::currentRepeat() const
{
    return d->currentRepeat;
}
int AVPlayer::seekType() const
{
    return d->seekType;
}
// The speed that was asked for; the engine may get another value through engineSpeed().
double AVPlayer::speed() const
{
    return d->speed;
}
double AVPlayer::forcedFrameRate() const
{
    return d->forcedFps;
}
bool AVPlayer::isInterruptOnTimeout() const
{
    return d->interruptOnTimeout;
}
qint64 AVPlayer::interruptTimeout() const
{
    return d->interruptTimeoutMs;
}
int AVPlayer::bufferMode() const
{
    return d->bufferMode;
}
qint64 AVPlayer::bufferValue() const
{
    return d->bufferValue;
}
qreal AVPlayer::bufferProgress() const
{
    return d->bufferProgress;
}
qint64 AVPlayer::bufferSpeed() const
{
    return d->bufferSpeed;
}
QVector<VideoDecoderId> AVPlayer::decoderPriority() const
{
    return d->priority;
}
QString AVPlayer::currentDecoderName() const
{
    return d->currentDecoder;
}
AudioOutput *AVPlayer::audio() const
{
    return d->audio;
}
AVClock *AVPlayer::masterClock() const
{
    return d->clock;
}
VideoCapture *AVPlayer::videoCapture() const
{
    return d->capture;
}
// A place in the list of audio tracks, not the engine's track id; -1 means none is known.
int AVPlayer::currentAudioStream() const
{
    return d->currentAudioStream;
}
int AVPlayer::audioStreamCount() const
{
    return d->tracks.audioTracks().size();
}
QString AVPlayer::externalAudio() const
{
    return d->externalAudio;
}
// The four colour values share one array in the order brightness, contrast, hue, saturation, which
// the setters below must keep.
int AVPlayer::brightness() const
{
    return d->eq[0];
}
int AVPlayer::contrast() const
{
    return d->eq[1];
}
int AVPlayer::hue() const
{
    return d->eq[2];
}
int AVPlayer::saturation() const
{
    return d->eq[3];
}
int AVPlayer::notifyInterval() const
{
    return d->notifyInterval;
}
VideoOutput *AVPlayer::renderer() const
{
    return d->renderer;
}

// ---- positions, repetition and rate ---------------------------------------------------

qint64 AVPlayer::stopPosition() const
{
    // With a duration of 60000, a stop at 90000 or no stop at all gives 60000. While the duration
    // is unknown the stored value is returned, which may be noStopPosition.
    if (d->durationMs > 0 && (d->stopMs == noStopPosition || d->stopMs > d->durationMs))
        return d->durationMs;
    return d->stopMs;
}

void AVPlayer::setStartPosition(qint64 ms)
{
    // Read when a file is loaded and when a repeat begins, so a running pass goes on where it is.
    d->startMs = qMax<qint64>(0, ms);
}

void AVPlayer::setStopPosition(qint64 ms)
{
    // 0 and negative values remove the stop. It is compared with each reported position, so a
    // change affects the running pass.
    d->stopMs = ms <= 0 ? noStopPosition : ms;
}

void AVPlayer::setTimeRange(qint64 startMs, qint64 stopMs)
{
    setStartPosition(startMs);
    setStopPosition(stopMs);
}

void AVPlayer::setRepeat(int count)
{
    // Compared at the end of each pass, so it can be changed during playback; a negative count
    // repeats without end.
    d->repeatMax = count;
}

void AVPlayer::setSeekType(int type)
{
    // Any value other than KeyFrameSeek falls back to the accurate seek.
    d->seekType = type == KeyFrameSeek ? KeyFrameSeek : AccurateSeek;
}

void AVPlayer::setSeekStep(qint64 ms)
{
    d->seekStepMs = ms;
}

void AVPlayer::setSpeed(double speed)
{
    // 0 plays as slowly as the engine can.
    d->speed = qBound(0.0, speed, 100.0);
    // The requested speed is kept separately, because the next load converts it again.
    d->session->setProperty(EngineProperty::speed, EngineOptions::engineSpeed(d->speed));
}

// 0 or less removes the forced rate. A kyr stream got its rate in prepare() when it was started,
// so its video is not selected anew and the change comes with the next play().
void AVPlayer::setFrameRate(double fps)
{
    const double forced = fps > 0 ? fps : 0;
    if (forced == d->forcedFps)
        return;
    d->forcedFps = forced;
    // The new rate must be set before the video is selected again, since it is read at that point.
    applyFrameRate();
    // The engine times its video anew only when the video starts again: the running playback
    // goes on from its picture at the new rate.
    if ((isPlaying() || d->loading) && !d->kyr.isActive())
        d->session->reselectVideo();
}

void AVPlayer::applyFrameRate()
{
    setEngineValues(EngineOptions::frameRate(d->forcedFps));
}

void AVPlayer::setNotifyInterval(int ms)
{
    if (ms == d->notifyInterval)
        return;
    d->notifyInterval = ms;
    // A running timer takes over the new interval at once.
    d->notifyTimer.setInterval(ms > 0 ? ms : kDefaultNotifyMs);
    emit notifyIntervalChanged();
}

void AVPlayer::setIpcServer(const QString &path)
{
    // The flag lets the player treat an engine seek that it did not send as one made over the
    // socket. An empty path clears it.
    d->ipcServer = !path.isEmpty();
    d->session->setProperty(EngineProperty::inputIpcServer, path);
}

// ---- time-outs and buffering ----------------------------------------------------------

void AVPlayer::setInterruptOnTimeout(bool interrupt)
{
    d->interruptOnTimeout = interrupt;
    applyTimeout();
}

void AVPlayer::setInterruptTimeout(qint64 ms)
{
    // A time-out of 0 never interrupts a load, like switching the interruption off.
    d->interruptTimeoutMs = ms > 0 ? ms : 0;
    applyTimeout();
}

// For the load under way as well: its time-out counts from its start.
void AVPlayer::applyTimeout()
{
    d->session->setProperty(
        EngineProperty::networkTimeout,
        EngineOptions::networkTimeout(d->interruptOnTimeout, d->interruptTimeoutMs));
    // Also the way a running timer is stopped when the user turns the time-out off during a load.
    if (!d->loading || !d->interruptOnTimeout || d->interruptTimeoutMs <= 0) {
        d->loadTimer.stop();
        return;
    }
    // With a time-out of 30000 and a load that began 12000 ms ago, 18000 ms are left. Lowering it
    // to 10000 gives a negative rest, which becomes 0 and ends the load as soon as the event loop
    // runs. The upper bound is the largest int, the type QTimer takes.
    const qint64 left = d->interruptTimeoutMs - d->loadClock.elapsed();
    d->loadTimer.start(static_cast<int>(qBound<qint64>(0, left, 0x7fffffff)));
}

void AVPlayer::setBufferMode(int mode)
{
    // Relies on BufferTime being the lowest and BufferPackets the highest mode; numbers outside
    // are moved to the nearer one.
    d->bufferMode = static_cast<BufferMode>(qBound<int>(BufferTime, mode, BufferPackets));
    applyBuffering();
}

void AVPlayer::setBufferValue(qint64 value)
{
    d->bufferValue = value;
    applyBuffering();
}

void AVPlayer::applyBuffering()
{
    setEngineValues(EngineOptions::buffering(d->bufferMode, d->bufferValue));
}

// ---- decoders and options -------------------------------------------------------------

void AVPlayer::setPriority(const QVector<VideoDecoderId> &ids)
{
    d->priority = ids;
    applyDecoderOptions();
}

// The options for the format and the two codecs are only stored. They reach the engine with the
// next applyDecoderOptions(): at a load, a change of priority or a change of renderer.
void AVPlayer::setOptionsForFormat(const QVariantHash &options)
{
    d->formatOptions = options;
}

void AVPlayer::setOptionsForVideoCodec(const QVariantHash &options)
{
    d->videoCodecOptions = options;
}

void AVPlayer::setOptionsForAudioCodec(const QVariantHash &options)
{
    d->audioCodecOptions = options;
}

// Rebuilds the decoder properties from the priority list, the user's options and whether a
// renderer exists.
void AVPlayer::applyDecoderOptions(bool reportOptionProblems)
{
    const EngineOptions::Result options =
        EngineOptions::decoding(d->priority, d->videoCodecOptions, d->audioCodecOptions,
                                d->formatOptions, d->renderer != nullptr);
    setEngineValues(options.values);
    // The fallback starts over with the new methods; checkHardwareDecoding() reports to it after
    // the next restart.
    d->hwdec.reset(options.hardwareMethods);
    if (reportOptionProblems)
        reportProblems(AVError::OptionError, options.problems);
}

// ---- tracks ---------------------------------------------------------------------------

bool AVPlayer::setAudioStream(int index)
{
    // Callers count streams from 0, while the engine wants its own track id: with the ids 2 and 5,
    // index 1 selects 5.
    const QList<int> &audioTracks = d->tracks.audioTracks();
    if (index < 0 || index >= audioTracks.size())
        return false;
    // With external audio the same index is still sent, since the external track may be the one
    // selected.
    if (index == d->currentAudioStream && d->externalAudio.isEmpty())
        return true;
    d->currentAudioStream = index;
    d->session->setProperty(EngineProperty::audioTrack,
                            static_cast<qlonglong>(audioTracks.at(index)));
    return true;
}

// Returns false only for an invalid URL. While nothing plays the file is just stored, and the next
// load passes it on.
bool AVPlayer::setExternalAudio(const QString &file)
{
    if (file == d->externalAudio)
        return true;
    if (!file.isEmpty() && !QUrl(file).isValid())
        return false;
    d->externalAudio = file;
    if (!isPlaying())
        return true;
    if (file.isEmpty()) {
        // Removing external audio takes out each external track and then goes back to the first of
        // the listed audio tracks.
        for (const QVariant &id : d->tracks.externalAudioIds())
            d->session->command({EngineCommand::audioRemove, id});
        if (!d->tracks.audioTracks().isEmpty())
            d->session->setProperty(EngineProperty::audioTrack,
                                    static_cast<qlonglong>(d->tracks.audioTracks().first()));
        return true;
    }
    // The file is opened after this method has returned true, so a failure arrives as an error
    // signal.
    d->session->command(
        {EngineCommand::audioAdd, EngineOptions::localPath(file), QStringLiteral("select")},
        [this, file](int e, const QVariant &) {
            if (e < 0)
                reportError(AVError(AVError::OpenError,
                                    file + QLatin1String(": ") + MpvSession::errorText(e), e));
        });
    return true;
}

// ---- colour adjustment and filters ----------------------------------------------------

void AVPlayer::setBrightness(int value)
{
    // Each colour value is limited to -100 to 100, and a change rebuilds the whole video chain,
    // because the adjustment is part of it.
    d->eq[0] = qBound(-100, value, 100);
    applyVideoFilters();
}

void AVPlayer::setContrast(int value)
{
    d->eq[1] = qBound(-100, value, 100);
    applyVideoFilters();
}

void AVPlayer::setHue(int value)
{
    d->eq[2] = qBound(-100, value, 100);
    applyVideoFilters();
}

void AVPlayer::setSaturation(int value)
{
    d->eq[3] = qBound(-100, value, 100);
    applyVideoFilters();
}

// Graph filters become part of the engine's video chain, other video filters are handed to the
// renderer. An index gives the place in the respective list.
bool AVPlayer::installFilter(VideoFilter *filter, int index)
{
    if (!filter)
        return false;
    // A filter belongs to one host at a time; it leaves the other one before it is added here.
    if (filter->m_host && filter->m_host != this)
        filter->uninstall();
    auto *graph = qobject_cast<LibAVFilterVideo *>(filter);
    if (!graph) {
        // Drawing filters run in the video output; keep them for the current and next ones.
        d->filters.insertOutputFilter(filter, index);
        if (d->renderer)
            d->renderer->installFilter(filter, index);
        return true;
    }
    d->filters.insert(graph, index);
    graph->setHost(this);
    // The unique connection keeps a filter that is installed twice from rebuilding the chain twice
    // for each change.
    connect(graph, &Filter::changed, this, &AVPlayer::applyVideoFilters, Qt::UniqueConnection);
    applyVideoFilters();
    return true;
}

bool AVPlayer::installFilter(AudioFilter *filter, int index)
{
    // The cast also gives null for a null filter, so that and any audio filter that is not a graph
    // are refused.
    auto *graph = qobject_cast<LibAVFilterAudio *>(filter);
    if (!graph)
        return false;
    if (graph->m_host && graph->m_host != this)
        graph->uninstall();
    d->filters.insert(graph, index);
    graph->setHost(this);
    connect(graph, &Filter::changed, this, &AVPlayer::applyAudioFilters, Qt::UniqueConnection);
    applyAudioFilters();
    return true;
}

bool AVPlayer::uninstallFilter(Filter *filter)
{
    // remove() has already taken the filter out of its list and names that list; the branches undo
    // what installing did and rebuild the chain without it. A filter that was never installed
    // gives false.
    switch (d->filters.remove(filter)) {
    case FilterChains::VideoChain:
        filter->setHost(nullptr);
        disconnect(filter, nullptr, this, nullptr);
        applyVideoFilters();
        return true;
    case FilterChains::AudioChain:
        filter->setHost(nullptr);
        disconnect(filter, nullptr, this, nullptr);
        applyAudioFilters();
        return true;
    case FilterChains::OutputChain:
        // Without a renderer, removing it from the list is enough: the next renderer gets only the
        // filters still listed.
        if (d->renderer)
            d->renderer->uninstallFilter(filter);
        return true;
    case FilterChains::NoChain:
        break;
    }
    return false;
}

void AVPlayer::applyVideoFilters()
{
    QStringList problems;
    // The engine gets the complete chain each time, replacing the former one. Problems found while
    // building it are signalled before it is set.
    const QVariantList chain = d->filters.videoChain(d->eq, problems);
    reportProblems(AVError::FilterError, problems);
    d->session->setProperty(EngineProperty::videoFilters, chain);
}

void AVPlayer::applyAudioFilters()
{
    QStringList problems;
    const QVariantList chain =
        d->filters.audioChain(d->audio->audioFormat().channelLayout(), problems);
    reportProblems(AVError::FilterError, problems);
    d->session->setProperty(EngineProperty::audioFilters, chain);
}

// ---- renderer -------------------------------------------------------------------------

void AVPlayer::setRenderer(VideoOutput *renderer)
{
    if (renderer == d->renderer)
        return;
    // The old output goes now, the new one takes the video when it can (an OpenGL renderer
    // once shown): the playback waits for it at the position it had.
    if (renderer && isPlaying() && d->tracks.hasSelectedVideo())
        beginOutputHold();
    if (d->renderer) {
        // The drawing filters belong to the player's list, so they are taken off the old renderer
        // and put on the new one.
        for (VideoFilter *f : d->filters.outputFilters())
            d->renderer->uninstallFilter(f);
        d->renderer->attachEngine(nullptr, nullptr);
    }
    // Must be set before applyDecoderOptions() below, whose choice depends on whether there is a
    // renderer.
    d->renderer = renderer;
    if (d->renderer) {
        for (VideoFilter *f : d->filters.outputFilters())
            d->renderer->installFilter(f);
        d->renderer->attachEngine(d->session, this);
    }
    applyDecoderOptions();
    // The engine's video output changes with the next load.
}

} // namespace VeVU
