#include <VeVU/AVPlayer.h>

#include <VeVU/AVClock.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/LibAVFilterAudio.h>
#include <VeVU/LibAVFilterVideo.h>
#include <VeVU/VideoCapture.h>
#include <VeVU/VideoOutput.h>

#include "EngineOptions.h"
#include "LogLevel.h"
#include "MediaProbe.h"
#include "kyr/KyrFrameIndex.h"
#include "kyr/KyrLibrary.h"
#include "kyr/KyrParallelDecoder.h"
#include "kyr/KyrStreamSource.h"
#include "mpv/KyrStreamProtocol.h"
#include "mpv/MpvSession.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <utility>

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

// Engine error codes of a failed load.
constexpr int kLoadingFailed = -13;
constexpr int kUnknownFormat = -17;
constexpr int kEndReasonEof = 0;
constexpr int kEndReasonError = 4;
constexpr int kDefaultNotifyMs = 500;
constexpr double kAssumedFps = 25.0;
constexpr double kDefaultKyrFps = 25.0;
constexpr int kKyrDemuxerPictures = 3; // raw kyr pictures the demuxer reads ahead
// Longest wait for a new renderer to take the video, and for its first picture after that.
constexpr int kOutputWaitMs = 10000;
constexpr int kOutputSettleMs = 2000;

bool isNetworkUrl(const QString &file)
{
    const int scheme = file.indexOf(QLatin1String("://"));
    return scheme > 0 && !file.startsWith(QLatin1String("file://"));
}

QString localPath(const QString &file)
{
    return file.startsWith(QLatin1String("file://")) ? QUrl(file).toLocalFile() : file;
}

// A kyr stream played as raw video decoded by libkyr.
struct KyrPlayback {
    bool active = false;
    QString url;
    QString fileOptions; // per-file engine options of the raw video demuxer
    QString version;
    QString pixelFormat;
    QString library;
    int width = 0;
    int height = 0;
    int frames = 0;
    double fps = 0;
};

QString trPlayer(const char *text)
{
    return QCoreApplication::translate("VeVU::AVPlayer", text);
}

// Checks that the library and the stream are usable and describes the raw video the engine gets.
AVError prepareKyr(const QString &file, double forcedFps, MpvSession *session, KyrPlayback *k)
{
    const KyrLibrary *library = KyrLibrary::instance();
    if (!library)
        return AVError(AVError::OpenError,
                       trPlayer(QT_TRANSLATE_NOOP(
                                    "VeVU::AVPlayer",
                                    "%1: kyr streams need the libkyr library, which could not be "
                                    "loaded: %2"))
                           .arg(file, KyrLibrary::errorString()));
    const KyrFrameIndex index(localPath(file));
    if (!index.isValid())
        return AVError(AVError::FormatError, index.errorString());
    if (!KyrStreamProtocol::install(session))
        return AVError(AVError::OpenError,
                       trPlayer(QT_TRANSLATE_NOOP("VeVU::AVPlayer",
                                                  "%1: the engine does not take the kyr stream"))
                           .arg(file));
    k->active = true;
    k->url = KyrStreamSource::urlFor(index.path());
    k->version = index.versionName();
    k->pixelFormat = index.pixelFormatName();
    k->library = library->versionText();
    k->width = index.width();
    k->height = index.height();
    k->frames = index.frameCount();
    k->fps = forcedFps > 0 ? forcedFps : kDefaultKyrFps;
    // The stream decodes ahead by itself: the demuxer holds only a few of its raw pictures
    // (a second of them would be 75 MB at 1080p), and none behind.
    const QString demuxerBuffer =
        QStringLiteral(",demuxer-readahead-secs=%1,demuxer-max-bytes=%2,demuxer-max-back-bytes=0")
            .arg(QString::number(kKyrDemuxerPictures / k->fps, 'g', 6))
            .arg(kKyrDemuxerPictures * index.pictureSize());
    k->fileOptions =
        QStringLiteral("demuxer=rawvideo,demuxer-rawvideo-w=%1,demuxer-rawvideo-h=%2,"
                       "demuxer-rawvideo-fps=%3,demuxer-rawvideo-mp-format=%4,"
                       "demuxer-rawvideo-size=%5%6")
            .arg(k->width)
            .arg(k->height)
            .arg(QString::number(k->fps, 'g', 10), k->pixelFormat)
            .arg(index.pictureSize())
            .arg(demuxerBuffer
                 + (index.format() == KYR_FORMAT_YUV420
                        ? QStringLiteral(",vf-append=format:chroma-location=mpeg1/jpeg")
                        : QString()));
    return AVError();
}

void addKyrStatistics(const KyrPlayback &k, Statistics &s)
{
    s.format = QStringLiteral("kyr");
    s.video.codec = QStringLiteral("kyr");
    s.video.codec_long = QStringLiteral("kyr %1").arg(k.version);
    s.video.decoder = QStringLiteral("libkyr");
    s.video.decoder_detail =
        trPlayer(
            QT_TRANSLATE_NOOP("VeVU::AVPlayer", "libkyr %1, frames decoded ahead on %2 threads"))
            .arg(k.library)
            .arg(KyrParallelDecoder::defaultWorkerCount());
    s.video.frames = k.frames;
    s.video.frame_rate = k.fps;
    s.video.total_time = QTime(0, 0).addMSecs(static_cast<int>(k.frames * 1000.0 / k.fps));
    s.video_only.gop_size = 1;
    s.video_only.width = s.video_only.coded_width = k.width;
    s.video_only.height = s.video_only.coded_height = k.height;
    s.video_only.pixel_format = k.pixelFormat;
}

QVariantMap lavfiEntry(const QString &label, const QString &graph)
{
    return QVariantMap{{QStringLiteral("name"), QStringLiteral("lavfi")},
                       {QStringLiteral("label"), label},
                       {QStringLiteral("params"), QVariantMap{{QStringLiteral("graph"), graph}}}};
}
} // namespace

struct AVPlayer::Private {
    MpvSession *session = nullptr;
    QTimer notifyTimer;
    QTimer loadTimer;
    QElapsedTimer loadClock;
    // Each load gets a serial; the engine's answer to it names the playlist entry whose
    // start, load and end events are ours. Events of abandoned entries are ignored.
    quint64 loadSerial = 0;
    quint64 activeSerial = 0;
    qint64 activeEntry = 0;  // 0 until the engine answered the load
    qint64 startedEntry = 0; // the entry the engine is playing
    // Events that may come before the answer to the load.
    qint64 loadedEntry = 0;
    qint64 endedEntry = 0;
    int endedReason = 0;
    int endedError = 0;
    bool loading = false;
    bool passEnding = false;
    // A seek of ours: answered by the engine, then begun (its seek event), then finished
    // at the next restart.
    enum SeekPhase { NoSeek, SeekAnswered, SeekRunning } seekPhase = NoSeek;
    bool awaitingFirstFrame = false;
    bool restartedWhileLoading = false; // the first picture came before the load finished
    // A renderer switch during playback: the engine waits paused (and its end of file does
    // not count) until the new output has the video, then goes on where it was.
    bool holdingForOutput = false;
    bool resumeAfterHold = false;
    bool outputGained = false; // the new output took the video; its first picture is coming
    bool pauseWanted = false;  // the last pause state asked for or reported
    // Hardware decoding in priority order: the method the engine tries now, those after it, and
    // the decoders that did not work for this playback.
    QString hwdecTrying;
    QStringList hwdecQueue;
    QStringList hwdecUnusable;
    QTimer holdTimer;
    qint64 notifiedPositionMs = -1;
    QList<QPointer<LibAVFilterVideo>> videoFilters;
    QList<QPointer<LibAVFilterAudio>> audioFilters;
    QList<QPointer<VideoFilter>> outputFilters;
    QVariantHash formatOptions;
    QVariantHash videoCodecOptions;
    QVariantHash audioCodecOptions;
    QVariantList tracks;
    QVariantMap engineValues; // last reported values the statistics read
    QPointer<MediaProbe> probe;
    MediaProbe::Result probed;
    std::shared_ptr<std::atomic<double>> displayFps = std::make_shared<std::atomic<double>>(0.0);
    KyrPlayback kyr;
};

AVPlayer::AVPlayer(QObject *parent) : QObject(parent), d(new Private)
{
    qRegisterMetaType<VeVU::AVError>();
    qRegisterMetaType<VeVU::MediaStatus>();
    d->session = new MpvSession(EngineOptions::initial(), LogLevel::engineRequestLevel(), this);
    m_audio = new AudioOutput(this);
    m_clock = new AVClock(this);
    m_capture = new VideoCapture(this);
    m_audio->attach(d->session);
    m_capture->attach(d->session, this);
    connect(m_audio, &AudioOutput::audioFormatChanged, this, &AVPlayer::applyAudioFilters);
    connect(m_audio, &AudioOutput::openStateChanged, this, &AVPlayer::onAudioOpenChanged);

    static const char *const observed[] = {"time-pos",
                                           "duration",
                                           "pause",
                                           "speed",
                                           "seekable",
                                           "eof-reached",
                                           "paused-for-cache",
                                           "cache-buffering-state",
                                           "cache-speed",
                                           "track-list",
                                           "aid",
                                           "hwdec-current",
                                           "file-format",
                                           "metadata",
                                           "video-params"};
    for (const char *name : observed)
        d->session->observe(QString::fromLatin1(name));
    connect(d->session, &MpvSession::propertyChanged, this, &AVPlayer::onEngineProperty);
    connect(d->session, &MpvSession::fileStarted, this,
            [this](qint64 entry) { d->startedEntry = entry; });
    connect(d->session, &MpvSession::fileLoaded, this, &AVPlayer::onFileLoaded);
    connect(d->session, &MpvSession::fileEnded, this, &AVPlayer::onFileEnded);
    connect(d->session, &MpvSession::playbackRestarted, this, &AVPlayer::onPlaybackRestarted);
    connect(d->session, &MpvSession::seekStarted, this, [this] {
        // A seek nobody here asked for came over the IPC socket.
        const bool fromIpc =
            m_ipcServer && d->seekPhase == Private::NoSeek && isPlaying() && !d->awaitingFirstFrame;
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

AVPlayer::~AVPlayer()
{
    if (d->probe)
        d->probe->cancel();
    for (const QPointer<LibAVFilterVideo> &f : qAsConst(d->videoFilters))
        if (f)
            f->setHost(nullptr);
    for (const QPointer<LibAVFilterAudio> &f : qAsConst(d->audioFilters))
        if (f)
            f->setHost(nullptr);
    if (m_renderer)
        m_renderer->attachEngine(nullptr, nullptr);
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
    const bool changed = file != m_file;
    m_file = file;
    if (changed)
        emit sourceChanged();
    play();
}

void AVPlayer::play()
{
    if (isPlaying() || d->loading)
        stop();
    if (m_file.isEmpty()) {
        reportError(AVError(AVError::OpenError, tr("No media to play")));
        setStatus(InvalidMedia);
        return;
    }
    if (!isValid()) {
        reportError(AVError(AVError::OpenError, tr("The playback engine is not available")));
        setStatus(InvalidMedia);
        return;
    }
    d->kyr = KyrPlayback();
    if (!isNetworkUrl(m_file) && KyrFrameIndex::isKyrFile(localPath(m_file))) {
        const AVError problem = prepareKyr(m_file, m_forcedFps, d->session, &d->kyr);
        if (problem.error() != AVError::NoError) {
            d->kyr = KyrPlayback();
            reportError(problem);
            setStatus(InvalidMedia);
            return;
        }
    }
    m_audio->applyAll();
    applyLoadOptions();
    d->activeSerial = ++d->loadSerial;
    d->loading = true;
    d->restartedWhileLoading = false;
    d->passEnding = false;
    d->probed = MediaProbe::Result();
    d->engineValues.clear();
    d->displayFps->store(0.0);
    d->tracks.clear();
    m_audioTracks.clear();
    m_currentAudioStream = -1;
    m_positionMs = 0;
    m_durationMs = 0;
    setStatus(LoadingMedia);
    d->activeEntry = 0;
    const quint64 serial = d->activeSerial;
    QVariantList load{QStringLiteral("loadfile"), d->kyr.active ? d->kyr.url : localPath(m_file),
                      QStringLiteral("replace")};
    if (d->kyr.active)
        load.append(d->kyr.fileOptions);
    d->session->command(load, [this, serial](int e, const QVariant &result) {
        if (serial != d->activeSerial)
            return;
        if (e < 0) {
            d->activeSerial = 0;
            reportError(AVError(AVError::OpenError,
                                m_file + QLatin1String(": ") + MpvSession::errorText(e), e));
            finishStop(false);
            setStatus(InvalidMedia);
            return;
        }
        d->activeEntry = result.toMap().value(QStringLiteral("playlist_entry_id")).toLongLong();
        catchUpWithEngine();
    });
    d->loadClock.start();
    applyTimeout();
    if (!d->kyr.active) // libavformat knows no kyr streams
        startProbe();
}

void AVPlayer::applyLoadOptions()
{
    MpvSession *s = d->session;
    s->setProperty(QStringLiteral("vo"), m_renderer
                                             ? QString::fromLatin1(m_renderer->engineVideoOutput())
                                             : QStringLiteral("null"));
    applyTimeout();
    // Only a real start position: any value makes the engine seek at once, and a stream
    // that cannot seek would complain.
    s->setProperty(QStringLiteral("start"), m_startMs > 0
                                                ? QString::number(m_startMs / 1000.0, 'f', 3)
                                                : QStringLiteral("none"));
    d->pauseWanted = false;
    s->setProperty(QStringLiteral("pause"), false); // a pause does not outlive its playback
    s->setProperty(QStringLiteral("speed"), qBound(0.01, m_speed, 100.0));
    s->setProperty(QStringLiteral("video-sync"), m_clock->syncMode());
    applyFrameRate();
    s->setProperty(QStringLiteral("audio-files"), m_externalAudio.isEmpty()
                                                      ? QStringList()
                                                      : QStringList{localPath(m_externalAudio)});
    applyBuffering();
    applyDecoderOptions(true);
    applyVideoFilters();
    applyAudioFilters();
    if (m_renderer)
        m_renderer->attachEngine(d->session, this);
}

void AVPlayer::startProbe()
{
    if (d->probe)
        d->probe->cancel();
    auto *probe = new MediaProbe(localPath(m_file), m_interruptTimeoutMs, this);
    d->probe = probe;
    const quint64 serial = d->activeSerial;
    connect(probe, &QThread::finished, this, [this, probe, serial] {
        if (serial == d->activeSerial && probe->result().ok) {
            d->probed = probe->result();
            emit statisticsChanged();
        }
        probe->deleteLater();
    });
    probe->start(QThread::LowPriority);
}

void AVPlayer::stop()
{
    const bool wasActive = isPlaying() || d->loading;
    d->activeSerial = 0;
    d->activeEntry = 0;
    d->loadTimer.stop();
    if (d->probe)
        d->probe->cancel();
    if (wasActive)
        d->session->command({QStringLiteral("stop")});
    finishStop(false);
    if (wasActive)
        setStatus(NoMedia);
}

void AVPlayer::finishStop(bool unload)
{
    if (unload)
        d->session->command({QStringLiteral("stop")});
    d->holdingForOutput = false;
    d->holdTimer.stop();
    d->loading = false;
    d->seekPhase = Private::NoSeek;
    d->notifyTimer.stop();
    m_currentRepeat = -1;
    const bool wasPlaying = m_playing;
    m_playing = false;
    if (m_paused) {
        m_paused = false;
        emit paused(false);
    }
    if (wasPlaying)
        emit stopped();
}

void AVPlayer::pause(bool pausing)
{
    if (!isPlaying())
        return;
    if (d->holdingForOutput) {
        // Applied when the new renderer has the video.
        d->resumeAfterHold = !pausing;
        if (pausing != m_paused) {
            m_paused = pausing;
            emit paused(pausing);
        }
        return;
    }
    d->pauseWanted = pausing;
    d->session->setProperty(QStringLiteral("pause"), pausing);
}

bool AVPlayer::hasVideoTrack() const
{
    for (const QVariant &t : qAsConst(d->tracks)) {
        const QVariantMap track = t.toMap();
        if (track.value(QStringLiteral("type")).toString() == QLatin1String("video")
            && track.value(QStringLiteral("selected")).toBool())
            return true;
    }
    return false;
}

void AVPlayer::beginOutputHold()
{
    if (!d->holdingForOutput)
        d->resumeAfterHold = !d->pauseWanted;
    d->holdingForOutput = true;
    d->outputGained = false;
    d->session->setProperty(QStringLiteral("pause"), true);
    d->holdTimer.start(kOutputWaitMs);
}

void AVPlayer::endOutputHold()
{
    if (!d->holdingForOutput)
        return;
    d->holdingForOutput = false;
    d->holdTimer.stop();
    d->pauseWanted = !d->resumeAfterHold;
    d->session->setProperty(QStringLiteral("pause"), d->pauseWanted);
}

void AVPlayer::togglePause()
{
    pause(!isPaused());
}

void AVPlayer::catchUpWithEngine()
{
    if (d->endedEntry == d->activeEntry)
        onFileEnded(d->endedEntry, d->endedReason, d->endedError);
    else if (d->loadedEntry == d->activeEntry)
        onFileLoaded();
}

void AVPlayer::onFileLoaded()
{
    d->loadedEntry = d->startedEntry;
    if (!d->activeSerial || d->activeEntry == 0 || d->startedEntry != d->activeEntry)
        return;
    // Read what started() listeners need; the replies come back in request order.
    const quint64 serial = d->activeSerial;
    for (const char *name : {"duration", "seekable", "track-list", "hwdec-current"}) {
        const QString property = QString::fromLatin1(name);
        d->session->getProperty(property, [this, property](int e, const QVariant &v) {
            if (e >= 0)
                onEngineProperty(property, v);
        });
    }
    d->session->getProperty(QStringLiteral("file-format"), [this, serial](int, const QVariant &v) {
        if (serial != d->activeSerial)
            return;
        d->engineValues.insert(QStringLiteral("file-format"), v);
        finishStart();
    });
}

void AVPlayer::finishStart()
{
    d->loading = false;
    d->loadTimer.stop();
    d->awaitingFirstFrame = true;
    m_playing = true;
    m_currentRepeat = 0;
    d->notifiedPositionMs = -1;
    d->notifyTimer.start(m_notifyInterval > 0 ? m_notifyInterval : kDefaultNotifyMs);
    setStatus(LoadedMedia);
    if (!m_externalAudio.isEmpty())
        selectExternalAudio();
    emit started();
    // A fast load restarts the engine before the replies that finish it arrive: that restart
    // counts now (the buffered state, the check of hardware decoding).
    if (std::exchange(d->restartedWhileLoading, false))
        onPlaybackRestarted();
}

void AVPlayer::onAudioOpenChanged(bool open)
{
    if (!isPlaying())
        return;
    if (!open) {
        // Without a selected track the engine closes its audio device.
        d->session->setProperty(QStringLiteral("aid"), QStringLiteral("no"));
        return;
    }
    if (!m_externalAudio.isEmpty())
        selectExternalAudio();
    else if (m_currentAudioStream >= 0 && m_currentAudioStream < m_audioTracks.size())
        d->session->setProperty(QStringLiteral("aid"),
                                static_cast<qlonglong>(m_audioTracks.at(m_currentAudioStream)));
    else
        d->session->setProperty(QStringLiteral("aid"), QStringLiteral("auto"));
}

void AVPlayer::selectExternalAudio()
{
    for (const QVariant &t : qAsConst(d->tracks)) {
        const QVariantMap track = t.toMap();
        if (track.value(QStringLiteral("type")).toString() == QLatin1String("audio")
            && track.value(QStringLiteral("external")).toBool()) {
            d->session->setProperty(QStringLiteral("aid"), track.value(QStringLiteral("id")));
            return;
        }
    }
}

void AVPlayer::onFileEnded(qint64 entry, int reason, int engineError)
{
    d->endedEntry = entry;
    d->endedReason = reason;
    d->endedError = engineError;
    if (!d->activeSerial || entry != d->activeEntry)
        return;
    d->activeSerial = 0;
    if (reason == kEndReasonError) {
        AVError::ErrorCode code = AVError::OpenError;
        if (engineError == kUnknownFormat)
            code = AVError::FormatError;
        else if (isNetworkUrl(m_file) && engineError == kLoadingFailed)
            code = AVError::NetworkError;
        reportError(AVError(code, m_file + QLatin1String(": ") + MpvSession::errorText(engineError),
                            engineError));
        finishStop(false);
        setStatus(InvalidMedia);
    } else if (reason == kEndReasonEof) {
        setStatus(EndOfMedia);
        finishStop(false);
    }
}

void AVPlayer::onLoadTimeout()
{
    if (!d->loading || !m_interruptOnTimeout || m_interruptTimeoutMs <= 0)
        return;
    const qint64 timeout = m_interruptTimeoutMs;
    stop();
    reportError(
        AVError(AVError::OpenTimedout, tr("%1: no answer within %2 ms").arg(m_file).arg(timeout)));
    setStatus(InvalidMedia);
}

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
    if (d->holdingForOutput && d->outputGained)
        endOutputHold();
    if (!d->hwdecTrying.isEmpty())
        checkHardwareDecoding();
    d->passEnding = false;
    if (d->seekPhase == Private::SeekRunning) {
        d->seekPhase = Private::NoSeek;
        // The reported position catches up with the frame only after the restart.
        const quint64 serial = d->activeSerial;
        d->session->getProperty(QStringLiteral("time-pos"),
                                [this, serial](int e, const QVariant &v) {
                                    if (serial != d->activeSerial)
                                        return;
                                    if (e >= 0 && v.isValid())
                                        m_positionMs = qRound64(v.toDouble() * 1000.0);
                                    emit seekFinished(m_positionMs);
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
    const QString tried = d->hwdecTrying;
    d->session->getProperty(QStringLiteral("hwdec-current"), [this, serial,
                                                              tried](int e, const QVariant &v) {
        if (serial != d->activeSerial || tried != d->hwdecTrying || e < 0)
            return;
        const QString current = v.toString();
        if (!current.isEmpty() && current != QLatin1String("no")) {
            d->hwdecTrying.clear(); // it works
            return;
        }
        const QString name =
            QString::fromLatin1(VideoDecoder::name(EngineOptions::decoderForHwdec(tried)));
        d->hwdecUnusable.append(name);
        d->hwdecTrying = d->hwdecQueue.isEmpty() ? QString() : d->hwdecQueue.takeFirst();
        emit statisticsChanged();
        if (d->hwdecTrying.isEmpty()) {
            qDebug().noquote() << "VeVU:" << name
                               << "decoding does not work here: decoding in software";
            return;
        }
        const QString next =
            QString::fromLatin1(VideoDecoder::name(EngineOptions::decoderForHwdec(d->hwdecTrying)));
        qDebug().noquote() << "VeVU:" << name << "decoding does not work here: trying" << next;
        d->session->setProperty(QStringLiteral("hwdec"), d->hwdecTrying);
    });
}

void AVPlayer::onPassEnded()
{
    if (d->passEnding || !isPlaying())
        return;
    d->passEnding = true;
    if (m_repeatMax < 0 || m_currentRepeat < m_repeatMax) {
        // Another pass: listeners see a stop and a start around it, as for a new playback.
        emit stopped();
        ++m_currentRepeat;
        d->session->command({QStringLiteral("seek"), QString::number(m_startMs / 1000.0, 'f', 3),
                             QStringLiteral("absolute+exact")});
        d->pauseWanted = false;
        d->session->setProperty(QStringLiteral("pause"), false);
        emit started();
        return;
    }
    m_currentRepeat = -1;
    setStatus(EndOfMedia);
    finishStop(true);
}

void AVPlayer::reportError(const AVError &e)
{
    qWarning() << "VeVU:" << e.string();
    emit error(e);
}

void AVPlayer::setStatus(MediaStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit mediaStatusChanged(status);
}

// ---- engine reports -------------------------------------------------------------------

void AVPlayer::onEngineProperty(const QString &name, const QVariant &value)
{
    d->engineValues.insert(name, value);
    if (name == QLatin1String("time-pos")) {
        if (!value.isValid())
            return;
        m_positionMs = qRound64(value.toDouble() * 1000.0);
        if (isPlaying() && stopPosition() > 0 && m_stopMs != noStopPosition
            && m_positionMs >= m_stopMs)
            onPassEnded();
    } else if (name == QLatin1String("duration")) {
        const qint64 ms = value.isValid() ? qRound64(value.toDouble() * 1000.0) : 0;
        if (ms != m_durationMs) {
            m_durationMs = ms;
            emit durationChanged(ms);
        }
    } else if (name == QLatin1String("eof-reached")) {
        if (value.toBool() && isPlaying() && !d->holdingForOutput)
            onPassEnded();
    } else if (name == QLatin1String("pause")) {
        const bool now = value.toBool();
        if (d->holdingForOutput)
            return; // the hold's own pause
        d->pauseWanted = now;
        if (now != m_paused && isPlaying()) {
            m_paused = now;
            emit paused(now);
        }
    } else if (name == QLatin1String("speed")) {
        if (value.isValid())
            emit speedChanged(value.toDouble());
    } else if (name == QLatin1String("seekable")) {
        m_seekable = value.toBool();
    } else if (name == QLatin1String("paused-for-cache")) {
        // Playback halts for data (stalled); progress reports then mean it is buffering.
        if (isPlaying())
            setStatus(value.toBool() ? StalledMedia : BufferedMedia);
    } else if (name == QLatin1String("cache-buffering-state")) {
        if (value.isValid()) {
            m_bufferProgress = value.toDouble() / 100.0;
            if (m_status == StalledMedia && m_bufferProgress > 0)
                setStatus(BufferingMedia);
            emit bufferProgressChanged(m_bufferProgress);
        }
    } else if (name == QLatin1String("cache-speed")) {
        m_bufferSpeed = value.toLongLong();
    } else if (name == QLatin1String("track-list")) {
        updateTracks(value);
    } else if (name == QLatin1String("aid")) {
        if (!m_audio->isOpen())
            return; // deselected only while the device is closed
        const int aid = value.type() == QVariant::LongLong ? value.toInt() : -1;
        m_currentAudioStream = m_audioTracks.indexOf(aid);
    } else if (name == QLatin1String("hwdec-current")) {
        const QString method = value.toString();
        m_currentDecoder =
            QString::fromLatin1(VideoDecoder::name(EngineOptions::decoderForHwdec(method)));
    }
}

void AVPlayer::updateTracks(const QVariant &trackList)
{
    d->tracks = trackList.toList();
    m_audioTracks.clear();
    for (const QVariant &t : qAsConst(d->tracks)) {
        const QVariantMap track = t.toMap();
        if (track.value(QStringLiteral("type")).toString() != QLatin1String("audio"))
            continue;
        if (!track.value(QStringLiteral("external")).toBool())
            m_audioTracks.append(track.value(QStringLiteral("id")).toInt());
        if (track.value(QStringLiteral("selected")).toBool())
            m_currentAudioStream = m_audioTracks.indexOf(track.value(QStringLiteral("id")).toInt());
    }
}

void AVPlayer::emitPosition()
{
    // The engine does not report changes of its frame rate estimate: it is asked.
    const std::shared_ptr<std::atomic<double>> fps = d->displayFps;
    d->session->getProperty(QStringLiteral("estimated-vf-fps"), [fps](int e, const QVariant &v) {
        if (e >= 0 && v.isValid())
            fps->store(v.toDouble());
    });
    if (m_positionMs == d->notifiedPositionMs)
        return;
    d->notifiedPositionMs = m_positionMs;
    emit positionChanged(m_positionMs);
}

// ---- positions and seeking ------------------------------------------------------------

qint64 AVPlayer::stopPosition() const
{
    if (m_durationMs > 0 && (m_stopMs == noStopPosition || m_stopMs > m_durationMs))
        return m_durationMs;
    return m_stopMs;
}

void AVPlayer::setStartPosition(qint64 ms)
{
    m_startMs = qMax<qint64>(0, ms);
}

void AVPlayer::setStopPosition(qint64 ms)
{
    m_stopMs = ms <= 0 ? noStopPosition : ms;
}

void AVPlayer::setTimeRange(qint64 startMs, qint64 stopMs)
{
    setStartPosition(startMs);
    setStopPosition(stopMs);
}

void AVPlayer::setIpcServer(const QString &path)
{
    m_ipcServer = !path.isEmpty();
    d->session->setProperty(QStringLiteral("input-ipc-server"), path);
}

void AVPlayer::seek(qint64 ms)
{
    if (!isPlaying())
        return;
    const qint64 target = qBound<qint64>(0, ms, m_durationMs > 0 ? m_durationMs : ms);
    d->passEnding = false;
    sendSeek({QStringLiteral("seek"), QString::number(target / 1000.0, 'f', 3),
              m_seekType == KeyFrameSeek ? QStringLiteral("absolute+keyframes")
                                         : QStringLiteral("absolute+exact")});
}

void AVPlayer::sendSeek(const QVariantList &command)
{
    // Restarts before the engine began this seek (such as the first one of a playback) are
    // not its end: only the restart after its own seek event counts.
    const quint64 serial = d->activeSerial;
    d->session->command(command, [this, serial](int e, const QVariant &) {
        if (e >= 0 && serial == d->activeSerial)
            d->seekPhase = Private::SeekAnswered;
    });
}

void AVPlayer::seekForward()
{
    seek(m_positionMs + m_seekStepMs);
}

void AVPlayer::seekBackward()
{
    seek(m_positionMs - m_seekStepMs);
}

void AVPlayer::stepForward()
{
    if (!isPlaying())
        return;
    // Decodes one more frame and pauses; no seek is involved.
    d->session->command({QStringLiteral("frame-step")});
}

void AVPlayer::stepBackward()
{
    if (!isPlaying())
        return;
    sendSeek({QStringLiteral("frame-back-step")});
}

void AVPlayer::setSpeed(double speed)
{
    // The engine needs a positive rate; 0 plays as slowly as it can.
    m_speed = qBound(0.0, speed, 100.0);
    d->session->setProperty(QStringLiteral("speed"), qBound(0.01, m_speed, 100.0));
}

void AVPlayer::setFrameRate(double fps)
{
    const double forced = fps > 0 ? fps : 0;
    if (forced == m_forcedFps)
        return;
    m_forcedFps = forced;
    applyFrameRate();
    // The engine times its video anew only when the video starts again: the running playback
    // goes on from its picture at the new rate.
    if ((isPlaying() || d->loading) && !d->kyr.active)
        d->session->reselectVideo();
}

void AVPlayer::applyFrameRate()
{
    d->session->setProperty(QStringLiteral("fps"), m_forcedFps > 0 ? m_forcedFps : 0.0);
    d->session->setProperty(QStringLiteral("correct-pts"), m_forcedFps <= 0);
}

void AVPlayer::setNotifyInterval(int ms)
{
    if (ms == m_notifyInterval)
        return;
    m_notifyInterval = ms;
    d->notifyTimer.setInterval(ms > 0 ? ms : kDefaultNotifyMs);
    emit notifyIntervalChanged();
}

// ---- time-outs and buffering ----------------------------------------------------------

void AVPlayer::setInterruptOnTimeout(bool interrupt)
{
    m_interruptOnTimeout = interrupt;
    applyTimeout();
}

void AVPlayer::setInterruptTimeout(qint64 ms)
{
    m_interruptTimeoutMs = ms > 0 ? ms : 0;
    applyTimeout();
}

// For the load under way as well: its time-out counts from its start.
void AVPlayer::applyTimeout()
{
    const bool limited = m_interruptOnTimeout && m_interruptTimeoutMs > 0;
    // 0 leaves network waits to libavformat: without interruption a load may take its time.
    d->session->setProperty(QStringLiteral("network-timeout"),
                            limited ? qMax<double>(1.0, m_interruptTimeoutMs / 1000.0) : 0.0);
    if (!d->loading || !limited) {
        d->loadTimer.stop();
        return;
    }
    const qint64 left = m_interruptTimeoutMs - d->loadClock.elapsed();
    d->loadTimer.start(static_cast<int>(qBound<qint64>(0, left, 0x7fffffff)));
}

void AVPlayer::setBufferMode(int mode)
{
    m_bufferMode = qBound<int>(BufferTime, mode, BufferPackets);
    applyBuffering();
}

void AVPlayer::setBufferValue(qint64 value)
{
    m_bufferValue = value;
    applyBuffering();
}

void AVPlayer::applyBuffering()
{
    MpvSession *s = d->session;
    double readAheadSecs = 1.0; // the engine's defaults
    QString maxBytes = QStringLiteral("150MiB");
    if (m_bufferValue > 0) {
        if (m_bufferMode == BufferTime)
            readAheadSecs = m_bufferValue / 1000.0;
        else if (m_bufferMode == BufferBytes)
            maxBytes = QString::number(qMax<qint64>(m_bufferValue, 4096));
        else
            readAheadSecs = m_bufferValue / kAssumedFps;
    }
    s->setProperty(QStringLiteral("demuxer-readahead-secs"), readAheadSecs);
    s->setProperty(QStringLiteral("demuxer-max-bytes"), maxBytes);
}

// ---- decoders and options -------------------------------------------------------------

void AVPlayer::setPriority(const QVector<VideoDecoderId> &ids)
{
    m_priority = ids;
    applyDecoderOptions();
}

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

void AVPlayer::applyDecoderOptions(bool reportProblems)
{
    EngineOptions::Result options =
        EngineOptions::decoding(m_priority, d->videoCodecOptions, d->audioCodecOptions,
                                d->formatOptions, m_renderer != nullptr);
    for (auto it = options.values.cbegin(); it != options.values.cend(); ++it)
        d->session->setProperty(it.key(), it.value());
    d->hwdecQueue = options.hardwareMethods;
    d->hwdecTrying = d->hwdecQueue.isEmpty() ? QString() : d->hwdecQueue.takeFirst();
    d->hwdecUnusable.clear();
    for (const QString &problem : qAsConst(options.problems))
        if (reportProblems)
            reportError(AVError(AVError::OptionError, problem));
}

// ---- tracks ---------------------------------------------------------------------------

bool AVPlayer::setAudioStream(int index)
{
    if (index < 0 || index >= m_audioTracks.size())
        return false;
    if (index == m_currentAudioStream && m_externalAudio.isEmpty())
        return true;
    m_currentAudioStream = index;
    d->session->setProperty(QStringLiteral("aid"), static_cast<qlonglong>(m_audioTracks.at(index)));
    return true;
}

bool AVPlayer::setExternalAudio(const QString &file)
{
    if (file == m_externalAudio)
        return true;
    if (!file.isEmpty() && !QUrl(file).isValid())
        return false;
    m_externalAudio = file;
    if (!isPlaying())
        return true;
    if (file.isEmpty()) {
        for (const QVariant &t : qAsConst(d->tracks)) {
            const QVariantMap track = t.toMap();
            if (track.value(QStringLiteral("type")).toString() == QLatin1String("audio")
                && track.value(QStringLiteral("external")).toBool())
                d->session->command(
                    {QStringLiteral("audio-remove"), track.value(QStringLiteral("id"))});
        }
        if (!m_audioTracks.isEmpty())
            d->session->setProperty(QStringLiteral("aid"),
                                    static_cast<qlonglong>(m_audioTracks.first()));
        return true;
    }
    d->session->command(
        {QStringLiteral("audio-add"), localPath(file), QStringLiteral("select")},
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
    m_eq[0] = qBound(-100, value, 100);
    applyVideoFilters();
}

void AVPlayer::setContrast(int value)
{
    m_eq[1] = qBound(-100, value, 100);
    applyVideoFilters();
}

void AVPlayer::setHue(int value)
{
    m_eq[2] = qBound(-100, value, 100);
    applyVideoFilters();
}

void AVPlayer::setSaturation(int value)
{
    m_eq[3] = qBound(-100, value, 100);
    applyVideoFilters();
}

bool AVPlayer::installFilter(VideoFilter *filter, int index)
{
    if (!filter)
        return false;
    if (filter->m_host && filter->m_host != this)
        filter->uninstall();
    auto *graph = qobject_cast<LibAVFilterVideo *>(filter);
    if (!graph) {
        // Drawing filters run in the video output; keep them for the current and next ones.
        if (!d->outputFilters.contains(filter))
            d->outputFilters.insert(qBound(0, index, d->outputFilters.size()), filter);
        if (m_renderer)
            m_renderer->installFilter(filter, index);
        return true;
    }
    d->videoFilters.removeAll(graph);
    d->videoFilters.insert(qBound(0, index, d->videoFilters.size()), graph);
    graph->setHost(this);
    connect(graph, &Filter::changed, this, &AVPlayer::applyVideoFilters, Qt::UniqueConnection);
    applyVideoFilters();
    return true;
}

bool AVPlayer::installFilter(AudioFilter *filter, int index)
{
    auto *graph = qobject_cast<LibAVFilterAudio *>(filter);
    if (!graph)
        return false;
    if (graph->m_host && graph->m_host != this)
        graph->uninstall();
    d->audioFilters.removeAll(graph);
    d->audioFilters.insert(qBound(0, index, d->audioFilters.size()), graph);
    graph->setHost(this);
    connect(graph, &Filter::changed, this, &AVPlayer::applyAudioFilters, Qt::UniqueConnection);
    applyAudioFilters();
    return true;
}

bool AVPlayer::uninstallFilter(Filter *filter)
{
    // Compared as filters: a filter being destroyed is no longer of its derived type.
    const auto removeFrom = [filter](auto &list) {
        for (int i = 0; i < list.size(); ++i) {
            if (static_cast<Filter *>(list.at(i).data()) == filter) {
                list.removeAt(i);
                return true;
            }
        }
        return false;
    };
    if (removeFrom(d->videoFilters)) {
        filter->setHost(nullptr);
        disconnect(filter, nullptr, this, nullptr);
        applyVideoFilters();
        return true;
    }
    if (removeFrom(d->audioFilters)) {
        filter->setHost(nullptr);
        disconnect(filter, nullptr, this, nullptr);
        applyAudioFilters();
        return true;
    }
    if (removeFrom(d->outputFilters)) {
        if (m_renderer)
            m_renderer->uninstallFilter(filter);
        return true;
    }
    return false;
}

void AVPlayer::applyVideoFilters()
{
    QVariantList chain;
    if (m_eq[0] || m_eq[1] || m_eq[2] || m_eq[3]) {
        const QString eq = QStringLiteral("eq=brightness=%1:contrast=%2:saturation=%3,hue=h=%4")
                               .arg(m_eq[0] / 100.0)
                               .arg(1.0 + m_eq[1] / 100.0)
                               .arg(1.0 + m_eq[3] / 100.0)
                               .arg(m_eq[2] * 1.8);
        chain.append(lavfiEntry(QStringLiteral("vevu-eq"), eq));
    }
    int n = 0;
    for (const QPointer<LibAVFilterVideo> &f : qAsConst(d->videoFilters)) {
        ++n;
        if (!f || !f->isEnabled() || f->options().trimmed().isEmpty())
            continue;
        const QString problem = LibAVFilter::validate(f->options(), LibAVFilter::Video);
        if (!problem.isEmpty()) {
            reportError(AVError(AVError::FilterError, problem));
            continue;
        }
        chain.append(lavfiEntry(QStringLiteral("vevu-v%1").arg(n), f->options()));
    }
    d->session->setProperty(QStringLiteral("vf"), chain);
}

void AVPlayer::applyAudioFilters()
{
    QVariantList chain;
    int n = 0;
    for (const QPointer<LibAVFilterAudio> &f : qAsConst(d->audioFilters)) {
        ++n;
        if (!f || !f->isEnabled() || f->options().trimmed().isEmpty())
            continue;
        const QString problem = LibAVFilter::validate(f->options(), LibAVFilter::Audio);
        if (!problem.isEmpty()) {
            reportError(AVError(AVError::FilterError, problem));
            continue;
        }
        chain.append(lavfiEntry(QStringLiteral("vevu-a%1").arg(n), f->options()));
    }
    const QString layout =
        EngineOptions::channelLayoutGraph(m_audio->audioFormat().channelLayout());
    if (!layout.isEmpty())
        chain.append(lavfiEntry(QStringLiteral("vevu-layout"), layout));
    d->session->setProperty(QStringLiteral("af"), chain);
}

// ---- renderer and statistics ----------------------------------------------------------

void AVPlayer::setRenderer(VideoOutput *renderer)
{
    if (renderer == m_renderer)
        return;
    // The old output goes now, the new one takes the video when it can (an OpenGL renderer
    // once shown): the playback waits for it at the position it had.
    if (renderer && isPlaying() && hasVideoTrack())
        beginOutputHold();
    if (m_renderer) {
        for (const QPointer<VideoFilter> &f : qAsConst(d->outputFilters))
            if (f)
                m_renderer->uninstallFilter(f);
        m_renderer->attachEngine(nullptr, nullptr);
    }
    m_renderer = renderer;
    if (m_renderer) {
        for (const QPointer<VideoFilter> &f : qAsConst(d->outputFilters))
            if (f)
                m_renderer->installFilter(f);
        m_renderer->attachEngine(d->session, this);
    }
    applyDecoderOptions();
    // The engine's video output changes with the next load.
}

Statistics AVPlayer::statistics() const
{
    Statistics s = d->probed.container;
    const QVariantMap &v = d->engineValues;
    s.url = m_file;
    if (v.contains(QStringLiteral("file-format")))
        s.format = v.value(QStringLiteral("file-format")).toString();
    // A stream of unknown length (live, or not loaded yet) has no valid duration.
    if (m_durationMs > 0)
        s.duration = QTime(0, 0).addMSecs(static_cast<int>(m_durationMs % 86400000));
    const QVariantMap metadata = v.value(QStringLiteral("metadata")).toMap();
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
        s.metadata.insert(it.key(), it.value().toString());
    const QTime now = QTime(0, 0).addMSecs(static_cast<int>(m_positionMs));
    s.video.available = false;
    for (const QVariant &t : qAsConst(d->tracks)) {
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
                m_currentDecoder.isEmpty() ? QStringLiteral("FFmpeg") : m_currentDecoder;
            s.video.decoder_detail = decoderDescription(s.video.decoder);
            if (!d->hwdecUnusable.isEmpty())
                s.video.decoder_detail +=
                    QLatin1Char(' ')
                    + tr("(%1 did not work here)").arg(d->hwdecUnusable.join(QLatin1String(", ")));
            s.video.current_time = now;
        } else if (type == QLatin1String("audio")) {
            const int index = m_audioTracks.indexOf(track.value(QStringLiteral("id")).toInt());
            if (index >= 0 && index < d->probed.audio.size()) {
                s.audio = d->probed.audio.at(index).common;
                s.audio_only = d->probed.audio.at(index).only;
            }
            s.audio.available = true;
            s.audio.codec = track.value(QStringLiteral("codec")).toString();
            s.audio.decoder = QStringLiteral("FFmpeg");
            s.audio.decoder_detail = tr("Software decoding with libavcodec");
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
    if (d->kyr.active && s.video.available)
        addKyrStatistics(d->kyr, s);
    s.video_only.setCurrentDisplayFPSSource(d->displayFps);
    return s;
}

} // namespace VeVU
