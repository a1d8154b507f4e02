/*
 * Runs one playback at a time on an engine that answers asynchronously. play() resets the state
 * and sends the options and the load command; the load's answer, onFileLoaded() and finishStart()
 * then complete the start. Property reports arrive in onEngineProperty(), which keeps the
 * position, pause state and tracks current and detects the end of a pass. Replies that matter to
 * one load compare its serial with activeSerial and are dropped when it differs, so clearing
 * activeSerial abandons a load. Stops, errors and ends all leave through finishStop().
 */
#include "AVPlayerPrivate.h"

#include <VeVU/AVClock.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/Filter.h>
#include <VeVU/VideoCapture.h>
#include <VeVU/VideoOutput.h>

#include "EngineOptions.h"
#include "LogLevel.h"
#include "mpv/EngineProperties.h"
#include "mpv/MpvSession.h"

#include <QDebug>

#include <utility>

// The playback itself: loading, the engine's events and reports, pausing, seeking, repeating.
// The settings that only pass values to the engine are in AVPlayerSettings.cpp.

namespace VeVU {

namespace {

// Engine error codes of a failed load.
constexpr int kLoadingFailed = -13;
constexpr int kUnknownFormat = -17;
constexpr int kEndReasonEof = 0;
constexpr int kEndReasonError = 4;
constexpr int kDefaultNotifyMs = 500;
// Longest wait for a new renderer to take the video, and for its first picture after that.
constexpr int kOutputWaitMs = 10000;
constexpr int kOutputSettleMs = 2000;

} // namespace

// The session, audio output, clock and capture are QObject children of the player and are deleted
// with it. The audio output and the capture are attached once the session exists.
AVPlayer::AVPlayer(QObject *parent) : QObject(parent), d(new Private)
{
    // Needed for queued signal connections that carry these types.
    qRegisterMetaType<VeVU::AVError>();
    qRegisterMetaType<VeVU::MediaStatus>();
    d->session = new MpvSession(EngineOptions::initial(), LogLevel::engineRequestLevel(), this);
    d->audio = new AudioOutput(this);
    d->clock = new AVClock(this);
    d->capture = new VideoCapture(this);
    d->audio->attach(d->session);
    d->capture->attach(d->session, this);
    connect(d->audio, &AudioOutput::audioFormatChanged, this, &AVPlayer::applyAudioFilters);
    connect(d->audio, &AudioOutput::openStateChanged, this, &AVPlayer::onAudioOpenChanged);

    namespace P = EngineProperty;
    // Changes of these properties come back through propertyChanged to onEngineProperty(); a
    // property missing here gets no reports there.
    for (QLatin1String name :
         {P::timePos, P::duration, P::pause, P::speed, P::seekable, P::eofReached,
          P::pausedForCache, P::cacheBufferingState, P::cacheSpeed, P::trackList, P::audioTrack,
          P::hwdecCurrent, P::fileFormat, P::metadata, P::videoParams})
        d->session->observe(name);
    connect(d->session, &MpvSession::propertyChanged, this, &AVPlayer::onEngineProperty);
    // The loaded event carries no entry number, so onFileLoaded() relies on the entry remembered
    // here.
    connect(d->session, &MpvSession::fileStarted, this,
            [this](qint64 entry) { d->startedEntry = entry; });
    connect(d->session, &MpvSession::fileLoaded, this, &AVPlayer::onFileLoaded);
    connect(d->session, &MpvSession::fileEnded, this, &AVPlayer::onFileEnded);
    connect(d->session, &MpvSession::playbackRestarted, this, &AVPlayer::onPlaybackRestarted);
    connect(d->session, &MpvSession::seekStarted, this, [this] {
        // A seek nobody here asked for came over the IPC socket.
        const bool fromIpc = d->ipcServer && d->seekPhase == Private::NoSeek && isPlaying()
                             && !d->awaitingFirstFrame;
        // A seek of ours counts as begun only after its command was answered; both cases then end
        // in onPlaybackRestarted().
        if (d->seekPhase == Private::SeekAnswered || fromIpc) {
            d->seekPhase = Private::SeekRunning;
            emit seekStarted();
        }
    });
    connect(d->session, &MpvSession::logMessage, this, &LogLevel::forwardEngineMessage);

    d->notifyTimer.setInterval(kDefaultNotifyMs);
    connect(&d->notifyTimer, &QTimer::timeout, this, &AVPlayer::emitPosition);
    d->loadTimer.setSingleShot(true);
    connect(&d->loadTimer, &QTimer::timeout, this, &AVPlayer::onLoadTimeout);
    d->holdTimer.setSingleShot(true);
    connect(&d->holdTimer, &QTimer::timeout, this, &AVPlayer::endOutputHold);
    connect(d->session, &MpvSession::videoOutputChanged, this, [this] {
        // The new output opens with the engine's refresh seek; its end ends the hold.
        if (d->holdingForOutput) {
            d->outputGained = true;
            d->holdTimer.start(kOutputSettleMs);
        }
    });
}

// Runs before the child session is deleted, so the probe, the filters and the renderer are told to
// let go while everything they point to still exists. Filters and the renderer may outlive the
// player.
AVPlayer::~AVPlayer()
{
    if (d->probe)
        d->probe->cancel();
    for (Filter *f : d->filters.engineGraphs())
        f->setHost(nullptr);
    if (d->renderer)
        d->renderer->attachEngine(nullptr, nullptr);
}

bool AVPlayer::isValid() const
{
    return d->session->isValid();
}

MpvSession *AVPlayer::session() const
{
    return d->session;
}

// ---- playback -------------------------------------------------------------------------

void AVPlayer::play(const QString &file)
{
    // The source signal is sent only for another file, but playback starts again from the
    // beginning either way.
    const bool changed = file != d->file;
    d->file = file;
    if (changed)
        emit sourceChanged();
    play();
}

// Starts the current file, ending a running playback or load first. Failures found here are
// reported at once; later ones come through the load's answer, the end event or the time-out.
void AVPlayer::play()
{
    if (isPlaying() || d->loading)
        stop();
    if (d->file.isEmpty()) {
        reportError(AVError(AVError::OpenError, tr("No media to play")));
        setStatus(InvalidMedia);
        return;
    }
    if (!isValid()) {
        reportError(AVError(AVError::OpenError, tr("The playback engine is not available")));
        setStatus(InvalidMedia);
        return;
    }
    const QString path = EngineOptions::localPath(d->file);
    // Forgets the previous file's kyr state, which would otherwise still choose the URL and
    // options of this load.
    d->kyr = KyrPlayback();
    if (!EngineOptions::isNetworkUrl(d->file) && KyrPlayback::handles(path)) {
        const AVError problem = d->kyr.prepare(d->file, path, d->forcedFps, d->session);
        if (problem.error() != AVError::NoError) {
            // prepare() may have left a partly filled object; a fresh one is inactive again.
            d->kyr = KyrPlayback();
            reportError(problem);
            setStatus(InvalidMedia);
            return;
        }
    }
    // Audio settings and load options go to the engine before the load command, so the new file
    // opens with them.
    d->audio->applyAll();
    applyLoadOptions();
    // From here on, replies to requests of earlier loads no longer match and are ignored.
    d->activeSerial = ++d->loadSerial;
    d->loading = true;
    d->restartedWhileLoading = false;
    d->passEnding = false;
    d->statistics.reset();
    d->tracks.clear();
    d->currentAudioStream = -1;
    d->positionMs = 0;
    d->durationMs = 0;
    setStatus(LoadingMedia);
    // Zero means the entry number is not known yet: load events arriving now are only recorded,
    // and catchUpWithEngine() handles them after the answer.
    d->activeEntry = 0;
    const quint64 serial = d->activeSerial;
    QVariantList load{EngineCommand::loadFile, d->kyr.isActive() ? d->kyr.url() : path,
                      QStringLiteral("replace")};
    if (d->kyr.isActive())
        load.append(d->kyr.fileOptions());
    d->session->command(load, [this, serial](int e, const QVariant &result) {
        if (serial != d->activeSerial)
            return;
        // The engine refused the command, so no end event can be expected for it. The serial is
        // cleared before the error is signalled, and the load is wound up here.
        if (e < 0) {
            d->activeSerial = 0;
            reportError(AVError(AVError::OpenError,
                                d->file + QLatin1String(": ") + MpvSession::errorText(e), e));
            finishStop(false);
            setStatus(InvalidMedia);
            return;
        }
        d->activeEntry = result.toMap().value(EngineField::playlistEntryId).toLongLong();
        // The file may already have loaded or failed before this answer arrived.
        catchUpWithEngine();
    });
    // Must start before applyTimeout(), which subtracts the time elapsed since the load began.
    d->loadClock.start();
    applyTimeout();
    if (!d->kyr.isActive()) // libavformat knows no kyr streams
        startProbe();
}

// Collects everything the engine must know before a load. Without a renderer the "null" output is
// used, so a file can play with no picture shown.
void AVPlayer::applyLoadOptions()
{
    EngineOptions::LoadSettings load;
    load.videoOutput = d->renderer ? QString::fromLatin1(d->renderer->engineVideoOutput())
                                   : QStringLiteral("null");
    load.startMs = d->startMs;
    load.speed = d->speed;
    load.videoSync = d->clock->syncMode();
    load.forcedFps = d->forcedFps;
    load.externalAudio = d->externalAudio;
    load.bufferMode = d->bufferMode;
    load.bufferValue = d->bufferValue;
    load.interruptOnTimeout = d->interruptOnTimeout;
    load.interruptTimeoutMs = d->interruptTimeoutMs;
    d->pauseWanted = false;
    setEngineValues(EngineOptions::load(load));
    // Problems in the user's codec and format options are reported here, once for each load.
    applyDecoderOptions(true);
    applyVideoFilters();
    applyAudioFilters();
    if (d->renderer)
        d->renderer->attachEngine(d->session, this);
}

void AVPlayer::setEngineValues(const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        d->session->setProperty(it.key(), it.value());
}

// Examines the file on a second, low-priority thread to fill the statistics while the engine loads
// it. The playback does not wait for the result.
void AVPlayer::startProbe()
{
    if (d->probe)
        d->probe->cancel();
    auto *probe = new MediaProbe(EngineOptions::localPath(d->file), d->interruptTimeoutMs, this);
    d->probe = probe;
    const quint64 serial = d->activeSerial;
    connect(probe, &QThread::finished, this, [this, probe, serial] {
        // A probe that finishes after its load was abandoned must not describe the next file; its
        // object is still deleted below.
        if (serial == d->activeSerial && probe->result().ok) {
            d->statistics.setProbed(probe->result());
            emit statisticsChanged();
        }
        probe->deleteLater();
    });
    probe->start(QThread::LowPriority);
}

// Ends a playback or a load under way. Called while idle it sends no command and leaves the status
// as it is.
void AVPlayer::stop()
{
    const bool wasActive = isPlaying() || d->loading;
    // Cleared before the stop command, so the end event it causes is no longer taken for the end
    // of a current load.
    d->activeSerial = 0;
    d->activeEntry = 0;
    d->loadTimer.stop();
    if (d->probe)
        d->probe->cancel();
    if (wasActive)
        d->session->command({EngineCommand::stop});
    finishStop(false);
    if (wasActive)
        setStatus(NoMedia);
}

// Resets the playback state and tells listeners. With unload set it also makes the engine drop the
// file, which a pass that ended by position or at the end of the file needs because the engine
// still holds it.
void AVPlayer::finishStop(bool unload)
{
    if (unload)
        d->session->command({EngineCommand::stop});
    d->holdingForOutput = false;
    d->holdTimer.stop();
    d->loading = false;
    d->seekPhase = Private::NoSeek;
    d->notifyTimer.stop();
    d->currentRepeat = -1;
    const bool wasPlaying = d->playing;
    // Changed before the signals below, so a listener that asks isPlaying() already gets false.
    d->playing = false;
    if (d->paused) {
        d->paused = false;
        emit paused(false);
    }
    // A load that never reached finishStart() ends without stopped(), matching the started() that
    // was never sent.
    if (wasPlaying)
        emit stopped();
}

// The paused() signal normally follows the engine's report in onEngineProperty(). During an output
// hold the engine is already paused, so the wish is stored and signalled here at once.
void AVPlayer::pause(bool pausing)
{
    if (!isPlaying())
        return;
    if (d->holdingForOutput) {
        // Applied when the new renderer has the video.
        d->resumeAfterHold = !pausing;
        if (pausing != d->paused) {
            d->paused = pausing;
            emit paused(pausing);
        }
        return;
    }
    d->pauseWanted = pausing;
    d->session->setProperty(EngineProperty::pause, pausing);
}

// Pauses the engine while the video moves to another output. A second switch during a hold keeps
// the first wish to resume and starts the wait anew.
void AVPlayer::beginOutputHold()
{
    // pauseWanted is read before the hold's own pause, so a playback the user had paused stays
    // paused afterwards.
    if (!d->holdingForOutput)
        d->resumeAfterHold = !d->pauseWanted;
    d->holdingForOutput = true;
    d->outputGained = false;
    d->session->setProperty(EngineProperty::pause, true);
    d->holdTimer.start(kOutputWaitMs);
}

// Reached from the first restart after the new output took the video, or from holdTimer: 10000 ms
// without an output, or 2000 ms after it was gained without a restart.
void AVPlayer::endOutputHold()
{
    if (!d->holdingForOutput)
        return;
    // Cleared before the pause property is set, since onEngineProperty() ignores pause reports
    // during a hold.
    d->holdingForOutput = false;
    d->holdTimer.stop();
    d->pauseWanted = !d->resumeAfterHold;
    d->session->setProperty(EngineProperty::pause, d->pauseWanted);
}

void AVPlayer::togglePause()
{
    pause(!isPaused());
}

// Replays an event that came before the load's answer. The end is checked first, because an entry
// that has ended may have been loaded as well.
void AVPlayer::catchUpWithEngine()
{
    if (d->endedEntry == d->activeEntry)
        onFileEnded(d->endedEntry, d->endedReason, d->endedError);
    else if (d->loadedEntry == d->activeEntry)
        onFileLoaded();
}

void AVPlayer::onFileLoaded()
{
    // Recorded before the check: if the answer to the load is still due, catchUpWithEngine() finds
    // the entry here and calls this method again.
    d->loadedEntry = d->startedEntry;
    if (!d->activeSerial || d->activeEntry == 0 || d->startedEntry != d->activeEntry)
        return;
    // Read what started() listeners need; the replies come back in request order.
    const quint64 serial = d->activeSerial;
    for (QLatin1String name : {EngineProperty::duration, EngineProperty::seekable,
                               EngineProperty::trackList, EngineProperty::hwdecCurrent}) {
        const QString property = name;
        d->session->getProperty(property, [this, property](int e, const QVariant &v) {
            if (e >= 0)
                onEngineProperty(property, v);
        });
    }
    // Asked last, so its reply comes after the four above and can complete the start. Its error
    // code is ignored: a file without a reported format starts too.
    d->session->getProperty(EngineProperty::fileFormat, [this, serial](int, const QVariant &v) {
        if (serial != d->activeSerial)
            return;
        d->statistics.noteEngineValue(EngineProperty::fileFormat, v);
        finishStart();
    });
}

// Turns a loaded file into a running playback. The state is set before the signals, so listeners
// of the status and of started() can already call pause() or seek().
void AVPlayer::finishStart()
{
    d->loading = false;
    d->loadTimer.stop();
    d->awaitingFirstFrame = true;
    d->playing = true;
    d->currentRepeat = 0;
    // No real position is -1, so the first tick of the timer reports even position 0.
    d->notifiedPositionMs = -1;
    d->notifyTimer.start(d->notifyInterval > 0 ? d->notifyInterval : kDefaultNotifyMs);
    setStatus(LoadedMedia);
    if (!d->externalAudio.isEmpty())
        selectExternalAudio();
    emit started();
    // A fast load restarts the engine before the replies that finish it arrive: that restart
    // counts now (the buffered state, the check of hardware decoding).
    if (std::exchange(d->restartedWhileLoading, false))
        onPlaybackRestarted();
}

// Closes or reopens the audio device during playback by deselecting or selecting a track. On
// reopening, external audio comes first, then the stream used before, then the engine's own
// choice.
void AVPlayer::onAudioOpenChanged(bool open)
{
    if (!isPlaying())
        return;
    if (!open) {
        // Without a selected track the engine closes its audio device.
        d->session->setProperty(EngineProperty::audioTrack, QStringLiteral("no"));
        return;
    }
    const QList<int> &audioTracks = d->tracks.audioTracks();
    if (!d->externalAudio.isEmpty())
        selectExternalAudio();
    else if (d->currentAudioStream >= 0 && d->currentAudioStream < audioTracks.size())
        d->session->setProperty(EngineProperty::audioTrack,
                                static_cast<qlonglong>(audioTracks.at(d->currentAudioStream)));
    else
        d->session->setProperty(EngineProperty::audioTrack, QStringLiteral("auto"));
}

// Takes the first external track. If the track list has none yet, the current selection stays.
void AVPlayer::selectExternalAudio()
{
    const QVariantList external = d->tracks.externalAudioIds();
    if (!external.isEmpty())
        d->session->setProperty(EngineProperty::audioTrack, external.first());
}

void AVPlayer::onFileEnded(qint64 entry, int reason, int engineError)
{
    // Kept even for an entry that is not ours yet, for the case that the load failed before its
    // answer arrived.
    d->endedEntry = entry;
    d->endedReason = reason;
    d->endedError = engineError;
    if (!d->activeSerial || entry != d->activeEntry)
        return;
    // The entry is finished, so replies still on their way for it are dropped. An end for any
    // reason other than error or end of file needs nothing more.
    d->activeSerial = 0;
    if (reason == kEndReasonError) {
        // For example, -13 is a network error for a network URL but an open error for a local
        // file, while -17 is a format error for both.
        AVError::ErrorCode code = AVError::OpenError;
        if (engineError == kUnknownFormat)
            code = AVError::FormatError;
        else if (EngineOptions::isNetworkUrl(d->file) && engineError == kLoadingFailed)
            code = AVError::NetworkError;
        reportError(AVError(
            code, d->file + QLatin1String(": ") + MpvSession::errorText(engineError), engineError));
        finishStop(false);
        setStatus(InvalidMedia);
    } else if (reason == kEndReasonEof) {
        // Set before stopped() is sent, so its listeners can tell a natural end from a stop.
        setStatus(EndOfMedia);
        finishStop(false);
    }
}

void AVPlayer::onLoadTimeout()
{
    if (!d->loading || !d->interruptOnTimeout || d->interruptTimeoutMs <= 0)
        return;
    const qint64 timeout = d->interruptTimeoutMs;
    // stop() leaves the status at NoMedia when it ends a load; the InvalidMedia below must come
    // after it.
    stop();
    reportError(
        AVError(AVError::OpenTimedout, tr("%1: no answer within %2 ms").arg(d->file).arg(timeout)));
    setStatus(InvalidMedia);
}

// The engine restarts playback at the first picture and after each seek. Several waits can end on
// the same restart: the first frame, an output hold, the hardware decoding check and a seek.
void AVPlayer::onPlaybackRestarted()
{
    if (d->loading)
        d->restartedWhileLoading = true;
    if (!isPlaying())
        return;
    if (d->awaitingFirstFrame) {
        d->awaitingFirstFrame = false;
        setStatus(BufferedMedia);
    }
    // A restart before the new output took the video belongs to the old state and must not end the
    // hold.
    if (d->holdingForOutput && d->outputGained)
        endOutputHold();
    if (!d->hwdec.trying().isEmpty())
        checkHardwareDecoding();
    // The picture is now at its new place, so the end of the coming pass may be noticed again.
    d->passEnding = false;
    if (d->seekPhase == Private::SeekRunning) {
        d->seekPhase = Private::NoSeek;
        // The reported position catches up with the frame only after the restart.
        const quint64 serial = d->activeSerial;
        d->session->getProperty(EngineProperty::timePos, [this, serial](int e, const QVariant &v) {
            if (serial != d->activeSerial)
                return;
            // If the position cannot be read, the last known one is sent, so each finished seek
            // still gets its signal.
            if (e >= 0 && v.isValid())
                d->positionMs = qRound64(v.toDouble() * 1000.0);
            emit seekFinished(d->positionMs);
        });
    }
}

// The engine has decoded pictures with the method it was given, or fallen back to software
// because the method does not work here: then the next hardware decoder of the priority list
// is tried (the engine decodes again from the current picture), and after the last one the
// engine's software decoding stays.
void AVPlayer::checkHardwareDecoding()
{
    const quint64 serial = d->activeSerial;
    const QString tried = d->hwdec.trying();
    d->session->getProperty(
        EngineProperty::hwdecCurrent, [this, serial, tried](int e, const QVariant &v) {
            // Besides a new load, a changed decoder list may have replaced the method since the
            // question was asked; the reply then says nothing about the current one.
            if (serial != d->activeSerial || tried != d->hwdec.trying() || e < 0)
                return;
            // report() may add to the unusable decoders; comparing the sizes shows whether the
            // statistics changed.
            const int unusable = d->hwdec.unusable().size();
            const QString next = d->hwdec.report(v.toString());
            if (d->hwdec.unusable().size() != unusable)
                emit statisticsChanged();
            if (!next.isEmpty())
                d->session->setProperty(EngineProperty::hwdec, next);
        });
}

// Called when the position reaches the stop position or the engine reaches the end of the file.
// Both may be reported for one pass, and positions beyond the stop may follow, so passEnding lets
// just the first through until a restart or a seek.
void AVPlayer::onPassEnded()
{
    if (d->passEnding || !isPlaying())
        return;
    d->passEnding = true;
    // A negative maximum repeats without end. With a maximum of 2, currentRepeat goes 0, 1, 2 and
    // the file plays three times.
    if (d->repeatMax < 0 || d->currentRepeat < d->repeatMax) {
        // Another pass: listeners see a stop and a start around it, as for a new playback.
        emit stopped();
        ++d->currentRepeat;
        // The next pass begins at the start position, sent in seconds: 1500 ms becomes "1.500". It
        // bypasses sendSeek(), so seekPhase is not set as for a user's seek.
        d->session->command({EngineCommand::seek, QString::number(d->startMs / 1000.0, 'f', 3),
                             QStringLiteral("absolute+exact")});
        // A paused engine would otherwise stay on the first picture of the new pass.
        d->pauseWanted = false;
        d->session->setProperty(EngineProperty::pause, false);
        emit started();
        return;
    }
    d->currentRepeat = -1;
    setStatus(EndOfMedia);
    finishStop(true);
}

void AVPlayer::reportError(const AVError &e)
{
    qWarning() << "VeVU:" << e.string();
    emit error(e);
}

// Sends one error signal for each problem; an empty list sends none.
void AVPlayer::reportProblems(AVError::ErrorCode code, const QStringList &problems)
{
    for (const QString &problem : problems)
        reportError(AVError(code, problem));
}

// Repeated reports of the same state stay silent, so callers may set a status without checking it
// first.
void AVPlayer::setStatus(MediaStatus status)
{
    if (status == d->status)
        return;
    d->status = status;
    emit mediaStatusChanged(status);
}

// ---- engine reports -------------------------------------------------------------------

void AVPlayer::onEngineProperty(const QString &name, const QVariant &value)
{
    // The statistics see each value first, including metadata and video parameters, which have no
    // branch below.
    d->statistics.noteEngineValue(name, value);
    if (name == EngineProperty::timePos) {
        if (!value.isValid())
            return;
        // The engine counts in seconds: 12.34 becomes 12340 ms.
        d->positionMs = qRound64(value.toDouble() * 1000.0);
        // Only an explicit stop position ends a pass here; without one the end comes through
        // eofReached.
        if (isPlaying() && stopPosition() > 0 && d->stopMs != noStopPosition
            && d->positionMs >= d->stopMs)
            onPassEnded();
    } else if (name == EngineProperty::duration) {
        const qint64 ms = value.isValid() ? qRound64(value.toDouble() * 1000.0) : 0;
        if (ms != d->durationMs) {
            d->durationMs = ms;
            emit durationChanged(ms);
        }
    } else if (name == EngineProperty::eofReached) {
        // During a hold the missing output can look like the end of the file.
        if (value.toBool() && isPlaying() && !d->holdingForOutput)
            onPassEnded();
    } else if (name == EngineProperty::pause) {
        const bool now = value.toBool();
        if (d->holdingForOutput)
            return; // the hold's own pause
        d->pauseWanted = now;
        // The signal is sent only on a real change during playback, so the engine echoing our own
        // request does not repeat it.
        if (now != d->paused && isPlaying()) {
            d->paused = now;
            emit paused(now);
        }
    } else if (name == EngineProperty::speed) {
        if (value.isValid())
            emit speedChanged(value.toDouble());
    } else if (name == EngineProperty::seekable) {
        d->seekable = value.toBool();
    } else if (name == EngineProperty::pausedForCache) {
        // Playback halts for data (stalled); progress reports then mean it is buffering.
        if (isPlaying())
            setStatus(value.toBool() ? StalledMedia : BufferedMedia);
    } else if (name == EngineProperty::cacheBufferingState) {
        if (value.isValid()) {
            // Percent becomes a fraction: 45 gives 0.45. The first progress above 0 moves a
            // stalled playback on to buffering.
            d->bufferProgress = value.toDouble() / 100.0;
            if (d->status == StalledMedia && d->bufferProgress > 0)
                setStatus(BufferingMedia);
            emit bufferProgressChanged(d->bufferProgress);
        }
    } else if (name == EngineProperty::cacheSpeed) {
        d->bufferSpeed = value.toLongLong();
    } else if (name == EngineProperty::trackList) {
        d->currentAudioStream = d->tracks.update(value, d->currentAudioStream);
    } else if (name == EngineProperty::audioTrack) {
        if (!d->audio->isOpen())
            return; // deselected only while the device is closed
        // The engine reports a number for a selected track and another type for none.
        // currentAudioStream is a place in the list, not the engine's id: with the ids 2 and 5, a
        // report of 5 gives 1, and an id not listed gives -1.
        const int aid = value.type() == QVariant::LongLong ? value.toInt() : -1;
        d->currentAudioStream = d->tracks.audioTracks().indexOf(aid);
    } else if (name == EngineProperty::hwdecCurrent) {
        const QString method = value.toString();
        d->currentDecoder =
            QString::fromLatin1(VideoDecoder::name(EngineOptions::decoderForHwdec(method)));
    }
}

// Run by notifyTimer, so listeners get positions at the chosen interval rather than with each
// engine report.
void AVPlayer::emitPosition()
{
    // The engine does not report changes of its frame rate estimate: it is asked.
    const std::shared_ptr<std::atomic<double>> fps = d->statistics.displayFpsSource();
    // The reply writes through a shared pointer and does not touch the player, so the target
    // exists for as long as the request does.
    d->session->getProperty(EngineProperty::estimatedVfFps, [fps](int e, const QVariant &v) {
        if (e >= 0 && v.isValid())
            fps->store(v.toDouble());
    });
    if (d->positionMs == d->notifiedPositionMs)
        return;
    d->notifiedPositionMs = d->positionMs;
    emit positionChanged(d->positionMs);
}

// Combines the player's current values with what the statistics gathered into a snapshot. The
// track list is passed by pointer and must stay in place during the call.
Statistics AVPlayer::statistics() const
{
    PlaybackStatistics::Playback playback;
    playback.url = d->file;
    playback.durationMs = d->durationMs;
    playback.positionMs = d->positionMs;
    playback.tracks = &d->tracks;
    playback.currentDecoder = d->currentDecoder;
    playback.unusableDecoders = d->hwdec.unusable();
    Statistics s = d->statistics.snapshot(playback);
    if (d->kyr.isActive() && s.video.available)
        d->kyr.addStatistics(s);
    return s;
}

// ---- seeking --------------------------------------------------------------------------

void AVPlayer::seek(qint64 ms)
{
    if (!isPlaying())
        return;
    // With a duration of 60000, a request for 70000 goes to 60000 and one for -500 to 0. While the
    // duration is unknown there is no upper limit.
    const qint64 target = qBound<qint64>(0, ms, d->durationMs > 0 ? d->durationMs : ms);
    // Seeking away from an end that was just noticed lets the next end count again.
    d->passEnding = false;
    sendSeek({EngineCommand::seek, QString::number(target / 1000.0, 'f', 3),
              d->seekType == KeyFrameSeek ? QStringLiteral("absolute+keyframes")
                                          : QStringLiteral("absolute+exact")});
}

void AVPlayer::sendSeek(const QVariantList &command)
{
    // Restarts before the engine began this seek (such as the first one of a playback) are
    // not its end: only the restart after its own seek event counts.
    const quint64 serial = d->activeSerial;
    // A refused seek leaves the phase alone, so a later restart is not taken for its end.
    d->session->command(command, [this, serial](int e, const QVariant &) {
        if (e >= 0 && serial == d->activeSerial)
            d->seekPhase = Private::SeekAnswered;
    });
}

// Counts from the last reported position, which seek() itself does not move: at 12000 with a step
// of 10000 the target is 22000.
void AVPlayer::seekForward()
{
    seek(d->positionMs + d->seekStepMs);
}

// Near the start the result may be negative, such as 4000 - 10000; seek() turns it into 0.
void AVPlayer::seekBackward()
{
    seek(d->positionMs - d->seekStepMs);
}

void AVPlayer::stepForward()
{
    if (!isPlaying())
        return;
    // Decodes one more frame and pauses; no seek is involved.
    d->session->command({EngineCommand::frameStep});
}

void AVPlayer::stepBackward()
{
    if (!isPlaying())
        return;
    // Unlike the forward step, this goes through the seek phases, so its seek event and restart
    // bring seekStarted() and seekFinished().
    sendSeek({EngineCommand::frameBackStep});
}

} // namespace VeVU
