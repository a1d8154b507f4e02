#pragma once

#include <VeVU/AudioFormat.h>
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

} // namespace EngineOptions
} // namespace VeVU
