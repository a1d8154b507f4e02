#include "FrameTimeReporter.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoOutput.h>

#include <QCursor>
#include <QWidget>

#include <time.h>

FrameTimeReporter::FrameTimeReporter(VeVU::AVPlayer *player, QObject *parent)
    : QObject(parent), m_player(player)
{
    connect(player, &VeVU::AVPlayer::mediaStatusChanged, this,
            &FrameTimeReporter::onMediaStatusChanged);
    connect(player, &VeVU::AVPlayer::frameShown, this, &FrameTimeReporter::onFrameShown);
    connect(player, &VeVU::AVPlayer::seekStarted, this, [this] { m_unreportedFrame = false; });
    connect(player, &VeVU::AVPlayer::seekFinished, this, &FrameTimeReporter::onSeekFinished);
    connect(player, &VeVU::AVPlayer::stopped, this, [this] { m_awaitingSeekFrame = false; });
}

double FrameTimeReporter::monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

void FrameTimeReporter::onMediaStatusChanged(VeVU::MediaStatus status)
{
    // A load starts a new playback; the passes of a repeat do not load again.
    if (status != VeVU::LoadingMedia)
        return;
    m_awaitingFirstFrame = true;
    m_awaitingSeekFrame = false;
    m_unreportedFrame = false;
}

// The renderers report a picture once it went to the window system; a reply from the X server
// to a request sent after it means the server has it too, so
// the moment is the one another client sees. Only for the pictures reported: while playing,
// every picture would pay a round trip.
void FrameTimeReporter::waitForTheWindowSystem()
{
    QWidget *area = m_player->renderer() ? m_player->renderer()->widget() : nullptr;
    if (!area || !area->isVisible())
        return;
    // Asking the pointer's position is one request and its reply on the toolkit's own
    // connection to the server, which handles a client's requests in order.
    QCursor::pos(area->screen());
}

void FrameTimeReporter::onFrameShown()
{
    if (m_awaitingFirstFrame || m_awaitingSeekFrame || m_player->isPaused())
        waitForTheWindowSystem();
    const double now = monotonicMs();
    if (m_awaitingFirstFrame) {
        m_awaitingFirstFrame = false;
        reportFirstFrame(now);
    } else if (m_awaitingSeekFrame) {
        m_awaitingSeekFrame = false;
        qDebug("frame after seek shown at %.3f ms", now);
    } else {
        m_lastFrameMs = now;
        m_unreportedFrame = true;
    }
}

void FrameTimeReporter::onSeekFinished()
{
    if (m_awaitingFirstFrame)
        return; // the first picture is reported as such
    // A picture shown since the engine began the seek is the one at its target; without one,
    // the next picture is.
    if (m_unreportedFrame) {
        m_unreportedFrame = false;
        qDebug("frame after seek shown at %.3f ms", m_lastFrameMs);
    } else {
        m_awaitingSeekFrame = true;
    }
}

void FrameTimeReporter::reportFirstFrame(double ms)
{
    const QWidget *area = m_player->renderer() ? m_player->renderer()->widget() : nullptr;
    const QSize size = area ? area->size() : QSize();
    qDebug("first frame shown at %.3f ms (picture area %dx%d)", ms, size.width(), size.height());
}
