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
    QString file() const { return m_file; }
    bool isPlaying() const { return m_playing; }
    bool isPaused() const { return m_paused; }
    MediaStatus mediaStatus() const { return m_status; }
    bool isSeekable() const { return m_seekable; }

    qint64 position() const { return m_positionMs; }
    qint64 duration() const { return m_durationMs; }
    qint64 mediaStartPosition() const { return 0; }
    qint64 mediaStopPosition() const { return m_durationMs; }
    // The repeated range; the stop position never reaches past the media's end.
    qint64 startPosition() const { return m_startMs; }
    qint64 stopPosition() const;
    void setStartPosition(qint64 ms);
    void setStopPosition(qint64 ms);
    void setTimeRange(qint64 startMs, qint64 stopMs);

    // Extra passes over the range after the first: 0 plays once, -1 repeats endlessly.
    void setRepeat(int count) { m_repeatMax = count; }
    int repeat() const { return m_repeatMax; }
    // Passes completed in the current playback; -1 when stopped.
    int currentRepeat() const { return m_currentRepeat; }

    void setSeekType(int type) { m_seekType = type == KeyFrameSeek ? KeyFrameSeek : AccurateSeek; }
    int seekType() const { return m_seekType; }
    void setSeekStep(qint64 ms) { m_seekStepMs = ms; }

    void setSpeed(double speed);
    double speed() const { return m_speed; }
    // Frames per second to show the video at regardless of its time stamps; 0 switches off.
    // Applies at once (a kyr stream takes it at its next start).
    void setFrameRate(double fps);
    double forcedFrameRate() const { return m_forcedFps; }

    // Both apply at once, to a load under way too.
    void setInterruptOnTimeout(bool interrupt);
    bool isInterruptOnTimeout() const { return m_interruptOnTimeout; }
    // 0 or less: never interrupted.
    void setInterruptTimeout(qint64 ms);
    qint64 interruptTimeout() const { return m_interruptTimeoutMs; }
    void setBufferMode(int mode);
    int bufferMode() const { return m_bufferMode; }
    // Amount to read ahead in the buffer mode's unit; -1 for the engine's default.
    void setBufferValue(qint64 value);
    qint64 bufferValue() const { return m_bufferValue; }
    qreal bufferProgress() const { return m_bufferProgress; }
    qint64 bufferSpeed() const { return m_bufferSpeed; } // bytes per second

    void setPriority(const QVector<VideoDecoderId> &ids);
    QVector<VideoDecoderId> decoderPriority() const { return m_priority; }
    QString currentDecoderName() const { return m_currentDecoder; }
    void setOptionsForFormat(const QVariantHash &options);
    void setOptionsForVideoCodec(const QVariantHash &options);
    void setOptionsForAudioCodec(const QVariantHash &options);

    AudioOutput *audio() const { return m_audio; }
    AVClock *masterClock() const { return m_clock; }
    VideoCapture *videoCapture() const { return m_capture; }

    int currentAudioStream() const { return m_currentAudioStream; }
    int audioStreamCount() const { return m_audioTracks.size(); }
    bool setAudioStream(int index);
    QString externalAudio() const { return m_externalAudio; }
    bool setExternalAudio(const QString &file);

    // Software colour adjustment, -100 to 100 each, applied to decoded frames.
    void setBrightness(int value);
    void setContrast(int value);
    void setHue(int value);
    void setSaturation(int value);
    int brightness() const { return m_eq[0]; }
    int contrast() const { return m_eq[1]; }
    int hue() const { return m_eq[2]; }
    int saturation() const { return m_eq[3]; }

    bool installFilter(AudioFilter *filter, int index = 0x7fffffff);
    bool installFilter(VideoFilter *filter, int index = 0x7fffffff);
    bool uninstallFilter(Filter *filter) override;

    // Interval of positionChanged() in milliseconds; values below 1 mean the default 500.
    int notifyInterval() const { return m_notifyInterval; }
    void setNotifyInterval(int ms);

    // Lets the engine take JSON IPC commands on a local socket at `path` (empty: none). The
    // caller chooses a path only its user can reach. Seeks asked for there end with
    // seekFinished() like the player's own.
    void setIpcServer(const QString &path);

    VideoOutput *renderer() const { return m_renderer; }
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
    void updateTracks(const QVariant &trackList);
    void selectExternalAudio();
    void onAudioOpenChanged(bool open);
    void applyLoadOptions();
    void applyVideoFilters();
    void applyAudioFilters();
    void applyDecoderOptions(bool reportProblems = false);
    void applyBuffering();
    void applyTimeout();
    void applyFrameRate();
    bool hasVideoTrack() const;
    void beginOutputHold();
    void endOutputHold();
    void startProbe();

    std::unique_ptr<Private> d;
    AudioOutput *m_audio = nullptr;
    AVClock *m_clock = nullptr;
    VideoCapture *m_capture = nullptr;
    VideoOutput *m_renderer = nullptr;
    QString m_file;
    QString m_externalAudio;
    bool m_playing = false;
    bool m_paused = false;
    bool m_seekable = false;
    bool m_ipcServer = false;
    MediaStatus m_status = NoMedia;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    qint64 m_startMs = 0;
    qint64 m_stopMs = noStopPosition;
    int m_repeatMax = 0;
    int m_currentRepeat = -1;
    int m_seekType = AccurateSeek;
    qint64 m_seekStepMs = 10000;
    double m_speed = 1.0;
    double m_forcedFps = 0;
    bool m_interruptOnTimeout = true;
    qint64 m_interruptTimeoutMs = 30000;
    int m_bufferMode = BufferPackets;
    qint64 m_bufferValue = -1;
    qreal m_bufferProgress = 0;
    qint64 m_bufferSpeed = 0;
    QVector<VideoDecoderId> m_priority;
    QString m_currentDecoder;
    QList<int> m_audioTracks; // engine track ids of the media's own audio streams
    int m_currentAudioStream = -1;
    int m_eq[4] = {0, 0, 0, 0};
    int m_notifyInterval = 500;
};

} // namespace VeVU
