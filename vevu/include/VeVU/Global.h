#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

namespace VeVU {

enum MediaStatus {
    UnknownMediaStatus,
    NoMedia,
    LoadingMedia,
    LoadedMedia,
    StalledMedia,
    BufferingMedia,
    BufferedMedia,
    EndOfMedia,
    InvalidMedia
};

enum BufferMode { BufferTime, BufferBytes, BufferPackets };

QString versionString();
QString aboutVeVU_PlainText();
QString aboutVeVU_HTML();
QString aboutFFmpeg_PlainText();
QString aboutFFmpeg_HTML();

// Levels: "quiet", "panic", "fatal", "error", "warn"/"warning", "info", "verbose", "debug",
// "trace". An empty or unknown text leaves the current level.
void setFFmpegLogLevel(const QByteArray &level);
QByteArray ffmpegLogLevel();

// The framework's own message level, from "VEVU_LOG" at first use or set here:
// "off", "fatal", "critical", "warning", "debug", "all".
void setLogLevel(const QByteArray &level);
QByteArray logLevel();

} // namespace VeVU

Q_DECLARE_METATYPE(VeVU::MediaStatus)
