#pragma once

#include <VeVU/AVPlayer.h>

#include "FilterChains.h"
#include "HardwareDecoderFallback.h"
#include "MediaProbe.h"
#include "PlaybackStatistics.h"
#include "TrackList.h"
#include "kyr/KyrPlayback.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace VeVU {

// The state of a player, shared by the files that implement it by job.
struct AVPlayer::Private {
    MpvSession *session = nullptr;
    AudioOutput *audio = nullptr;
    AVClock *clock = nullptr;
    VideoCapture *capture = nullptr;
    VideoOutput *renderer = nullptr;

    // What the player was asked for.
    QString file;
    QString externalAudio;
    qint64 startMs = 0;
    qint64 stopMs = noStopPosition;
    int repeatMax = 0;
    int seekType = AccurateSeek;
    qint64 seekStepMs = 10000;
    double speed = 1.0;
    double forcedFps = 0;
    bool interruptOnTimeout = true;
    qint64 interruptTimeoutMs = 30000;
    BufferMode bufferMode = BufferPackets;
    qint64 bufferValue = -1;
    QVector<VideoDecoderId> priority;
    QVariantHash formatOptions;
    QVariantHash videoCodecOptions;
    QVariantHash audioCodecOptions;
    FilterChains::ColourAdjustment eq = {0, 0, 0, 0}; // brightness, contrast, hue, saturation
    FilterChains filters;
    int notifyInterval = 500;
    bool ipcServer = false;

    // What the engine reported.
    bool playing = false;
    bool paused = false;
    bool seekable = false;
    MediaStatus status = NoMedia;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    int currentRepeat = -1;
    qreal bufferProgress = 0;
    qint64 bufferSpeed = 0;
    QString currentDecoder;
    TrackList tracks;
    int currentAudioStream = -1;
    PlaybackStatistics statistics;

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
    QTimer holdTimer;
    HardwareDecoderFallback hwdec;
    qint64 notifiedPositionMs = -1;
    QPointer<MediaProbe> probe;
    KyrPlayback kyr;
};

} // namespace VeVU
