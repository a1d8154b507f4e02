#pragma once

#include <VeVU/AudioFormat.h>
#include <VeVU/Global.h>
#include <VeVU/VideoDecoder.h>

#include <QStringList>
#include <QVariantHash>
#include <QVariantMap>

namespace VeVU {

// Translates the framework's settings into engine option values, in one place.
namespace EngineOptions {

// Options the engine is created with: no video output until a renderer asks for one, end of
// file held open so repetition can seek back, and nothing read from user configuration.
QVariantMap initial();

struct Result {
    QVariantMap values;
    QStringList problems; // options the engine would not understand, left out
    // The engine's hardware decoding methods in priority order, up to the first software
    // decoder: "hwdec" is set to the first, the player moves on when one does not work here
    // (the engine takes one method at a time and falls back to software by itself).
    QStringList hardwareMethods;
};

// Decoder choice from priority ids and per-decoder property hashes, plus the codec and
// demuxer option hashes checked against libavcodec and libavformat.
Result decoding(const QVector<VideoDecoderId> &priority, const QVariantHash &videoCodecOptions,
                const QVariantHash &audioCodecOptions, const QVariantHash &formatOptions,
                bool hasRenderer);

VideoDecoderId decoderForHwdec(const QString &method);

// The filter graph that routes channels for a layout; empty when the input passes as it is.
QString channelLayoutGraph(AudioFormat::ChannelLayout layout);

// A URL the engine opens over the network (any scheme but file://).
bool isNetworkUrl(const QString &file);
// What the engine is given for a media name: file:// URLs as local paths, the rest as they are.
QString localPath(const QString &file);

// The playback rate the engine takes: it needs a positive one.
double engineSpeed(double speed);
// Where a load starts, in seconds; "none" unless at a real start position.
QString startPosition(qint64 ms);
// The demuxer's read-ahead for a buffer mode and amount (0 or less: the engine's defaults).
QVariantMap buffering(BufferMode mode, qint64 value);
// Seconds the engine waits for the network; 0 leaves it to libavformat (never interrupted).
double networkTimeout(bool interruptOnTimeout, qint64 timeoutMs);
// A frame rate forced on the video (0 or less: the media's own time stamps).
QVariantMap frameRate(double forcedFps);

// What every load sets before it starts.
struct LoadSettings {
    QString videoOutput;
    qint64 startMs = 0;
    double speed = 1.0;
    QString videoSync;
    double forcedFps = 0;
    QString externalAudio; // empty: none
    BufferMode bufferMode = BufferPackets;
    qint64 bufferValue = -1;
    bool interruptOnTimeout = true;
    qint64 interruptTimeoutMs = 0;
};
// A load always starts unpaused: a pause does not outlive its playback.
QVariantMap load(const LoadSettings &settings);

} // namespace EngineOptions
} // namespace VeVU
