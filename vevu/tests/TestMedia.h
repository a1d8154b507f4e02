#pragma once

#include <VeVU/AVPlayer.h>

#include <QImage>
#include <QString>

// Paths of the generated clips and the steps most playback tests share.
namespace TestMedia {

QString path(const char *name);
// A player that discards audio and shows no video.
VeVU::AVPlayer *quietPlayer(QObject *parent);
// Plays a clip and waits for started(); false when it did not start within the time-out.
bool playAndWait(VeVU::AVPlayer *player, const QString &file);
// Pauses, seeks accurately and waits until the seek has finished.
bool seekPaused(VeVU::AVPlayer *player, qint64 ms);
// Captures the displayed frame through the player's capture and returns it.
QImage captureFrame(VeVU::AVPlayer *player);

constexpr int kWaitMs = 15000;

} // namespace TestMedia
