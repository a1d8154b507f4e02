#pragma once

#include <VeVU/AVError.h>
#include <VeVU/FilterHost.h>
#include <VeVU/Global.h>
#include <VeVU/Statistics.h>
#include <VeVU/VideoDecoder.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantHash>

#include <memory>

namespace VeVU {

class AVClock;
class AudioFilter;
class AudioOutput;
class Filter;
class LibAVFilterAudio;
class LibAVFilterVideo;
class MpvSession;
class VideoCapture;
class VideoFilter;
class VideoOutput;

// The playback engine: one media at a time, with repetition of a time range, seeking, speed,
// tracks, filters, capture and statistics. All calls return at once; results arrive as signals.
class AVPlayer : public QObject, public FilterHost
{
    Q_OBJECT
public:
    enum SeekType { AccurateSeek = 0, KeyFrameSeek = 1 };
    static constexpr qint64 noStopPosition = 0x7fffffffffffffffLL;

    explicit AVPlayer(QObject *parent = nullptr);
    ~AVPlayer() override;

    bool isValid() const;
    QString file() const;
    bool isPlaying() const;
    bool isPaused() const;
    MediaStatus mediaStatus() const;
    bool isSeekable() const;

    qint64 position() const;
    qint64 duration() const;
    qint64 mediaStartPosition() const { return 0; }
    qint64 mediaStopPosition() const;
    // The repeated range; the stop position never reaches past the media's end.
    qint64 startPosition() const;
    qint64 stopPosition() const;
    void setStartPosition(qint64 ms);
    void setStopPosition(qint64 ms);
    void setTimeRange(qint64 startMs, qint64 stopMs);

    // Extra passes over the range after the first: 0 plays once, -1 repeats endlessly.
    void setRepeat(int count);
    int repeat() const;
    // Passes completed in the current playback; -1 when stopped.
    int currentRepeat() const;

    void setSeekType(int type);
    int seekType() const;
    void setSeekStep(qint64 ms);

    void setSpeed(double speed);
    double speed() const;
    // Frames per second to show the video at regardless of its time stamps; 0 switches off.
    // Applies at once (a kyr stream takes it at its next start).
    void setFrameRate(double fps);
    double forcedFrameRate() const;

    // Both apply at once, to a load under way too.
    void setInterruptOnTimeout(bool interrupt);
    bool isInterruptOnTimeout() const;
    // 0 or less: never interrupted.
    void setInterruptTimeout(qint64 ms);
    qint64 interruptTimeout() const;
    void setBufferMode(int mode);
    int bufferMode() const;
    // Amount to read ahead in the buffer mode's unit; -1 for the engine's default.
    void setBufferValue(qint64 value);
    qint64 bufferValue() const;
    qreal bufferProgress() const;
    qint64 bufferSpeed() const; // bytes per second

    void setPriority(const QVector<VideoDecoderId> &ids);
    QVector<VideoDecoderId> decoderPriority() const;
    QString currentDecoderName() const;
    void setOptionsForFormat(const QVariantHash &options);
    void setOptionsForVideoCodec(const QVariantHash &options);
    void setOptionsForAudioCodec(const QVariantHash &options);

    AudioOutput *audio() const;
    AVClock *masterClock() const;
    VideoCapture *videoCapture() const;

    int currentAudioStream() const;
    int audioStreamCount() const;
    bool setAudioStream(int index);
    QString externalAudio() const;
    bool setExternalAudio(const QString &file);

    // Software colour adjustment, -100 to 100 each, applied to decoded frames.
    void setBrightness(int value);
    void setContrast(int value);
    void setHue(int value);
    void setSaturation(int value);
    int brightness() const;
    int contrast() const;
    int hue() const;
    int saturation() const;

    bool installFilter(AudioFilter *filter, int index = 0x7fffffff);
    bool installFilter(VideoFilter *filter, int index = 0x7fffffff);
    bool uninstallFilter(Filter *filter) override;

    // Interval of positionChanged() in milliseconds; values below 1 mean the default 500.
    int notifyInterval() const;
    void setNotifyInterval(int ms);

    // Lets the engine take JSON IPC commands on a local socket at `path` (empty: none). The
    // caller chooses a path only its user can reach. Seeks asked for there end with
    // seekFinished() like the player's own.
    void setIpcServer(const QString &path);

    VideoOutput *renderer() const;
    void setRenderer(VideoOutput *renderer);

    Statistics statistics() const;

public slots:
    void play(const QString &file);
    void play();
    void stop();
    void pause(bool paused = true);
    void togglePause();
    void seek(qint64 ms);
    void seekForward();
    void seekBackward();
    void stepForward();
    void stepBackward();

signals:
    void started();
    void stopped();
    void paused(bool paused);
    void mediaStatusChanged(VeVU::MediaStatus status);
    void bufferProgressChanged(qreal fraction);
    void error(const VeVU::AVError &error);
    // The engine began a seek that seekFinished() will end.
    void seekStarted();
    void seekFinished(qint64 positionMs);
    void speedChanged(qreal speed);
    void positionChanged(qint64 positionMs);
    void notifyIntervalChanged();
    void sourceChanged();
    void durationChanged(qint64 ms);
    void statisticsChanged();
    // A new picture of the video reached the screen through the renderer (GUI thread).
    void frameShown();

private:
    friend class SubtitleFilter;
    friend class VideoCapture;
    struct Private;
    MpvSession *session() const;

    void setStatus(MediaStatus status);
    void onEngineProperty(const QString &name, const QVariant &value);
    void onFileLoaded();
    void catchUpWithEngine();
    void onFileEnded(qint64 entry, int reason, int engineError);
    void onPlaybackRestarted();
    void onPassEnded();
    void checkHardwareDecoding();
    void onLoadTimeout();
    void finishStart();
    void finishStop(bool unload);
    void emitPosition();
    void sendSeek(const QVariantList &command);
    void reportError(const AVError &e);
    void reportProblems(AVError::ErrorCode code, const QStringList &problems);
    void setEngineValues(const QVariantMap &values);
    void selectExternalAudio();
    void onAudioOpenChanged(bool open);
    void applyLoadOptions();
    void applyVideoFilters();
    void applyAudioFilters();
    void applyDecoderOptions(bool reportOptionProblems = false);
    void applyBuffering();
    void applyTimeout();
    void applyFrameRate();
    void beginOutputHold();
    void endOutputHold();
    void startProbe();

    std::unique_ptr<Private> d;
};

} // namespace VeVU
