#pragma once

#include <QByteArray>
#include <QString>

namespace VeVU {

// The framework's message levels: its own (from "VEVU_LOG") and FFmpeg's (from
// "VEVU_FFMPEG_LOG" or setFFmpegLogLevel()), applied to the engine's messages.
namespace LogLevel {

// Engine severity rank: 0 none, 1 fatal, 2 error, 3 warn, 4 info, 5 verbose, 6 debug, 7 trace.
int ownRank();
int ffmpegRank();
void setOwn(const QByteArray &level);
void setFFmpeg(const QByteArray &level);
QByteArray ownName();
QByteArray ffmpegName();

QString engineMessageLevels();
// The lowest severity a client of the engine must ask for to see every wanted message.
QByteArray engineRequestLevel();
void forwardEngineMessage(const QString &prefix, const QString &level, const QString &text);

} // namespace LogLevel
} // namespace VeVU
