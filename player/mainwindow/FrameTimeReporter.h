#pragma once

#include <VeVU/Global.h>

#include <QObject>

namespace VeVU {
class AVPlayer;
}

// Logs when a playback's first picture reached the screen (the X server has its pixels) and when
// the first picture after each seek did, in milliseconds of the monotonic clock (CLOCK_MONOTONIC),
// so that start-up and seek latency can be measured from outside without changing what the player
// does:
//   "first frame shown at 12345.678 ms (picture area 1280x720)"
//   "frame after seek shown at 12400.125 ms"
class FrameTimeReporter : public QObject
{
    Q_OBJECT
public:
    explicit FrameTimeReporter(VeVU::AVPlayer *player, QObject *parent = nullptr);

    // Milliseconds of CLOCK_MONOTONIC, the clock shell scripts and other processes can read too.
    static double monotonicMs();

private:
    void onMediaStatusChanged(VeVU::MediaStatus status);
    void onFrameShown();
    void waitForTheWindowSystem();
    void onSeekFinished();
    void reportFirstFrame(double ms);

    VeVU::AVPlayer *m_player;
    bool m_awaitingFirstFrame = false;
    bool m_awaitingSeekFrame = false;
    bool m_unreportedFrame = false; // a picture reached the screen since the last report
    double m_lastFrameMs = 0;
};
