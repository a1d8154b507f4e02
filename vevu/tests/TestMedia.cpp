/*
 * Helpers that turn the player's asynchronous signals into blocking steps for the tests. Each
 * waiting helper sets up its signal spies before it triggers the action, then runs the event loop
 * until the signal arrives or kWaitMs has passed.
 */
#include "TestMedia.h"

#include <VeVU/AudioOutput.h>
#include <VeVU/VideoCapture.h>

#include <QSignalSpy>
#include <QtTest>

namespace TestMedia {

QString path(const char *name)
{
    return QStringLiteral(VEVU_TEST_MEDIA "/") + QLatin1String(name);
}

VeVU::AVPlayer *quietPlayer(QObject *parent)
{
    auto *player = new VeVU::AVPlayer(parent);
    player->audio()->setBackends({QStringLiteral("null")});
    return player;
}

bool playAndWait(VeVU::AVPlayer *player, const QString &file)
{
    // The signal may already come from within play(), in which case wait() would sit out the
    // time-out for a second one; hence the count is tested first.
    QSignalSpy started(player, &VeVU::AVPlayer::started);
    player->play(file);
    return started.count() > 0 || started.wait(kWaitMs);
}

bool seekPaused(VeVU::AVPlayer *player, qint64 ms)
{
    QSignalSpy finished(player, &VeVU::AVPlayer::seekFinished);
    player->pause(true);
    player->setSeekType(VeVU::AVPlayer::AccurateSeek);
    player->seek(ms);
    return finished.wait(kWaitMs);
}

QImage captureFrame(VeVU::AVPlayer *player)
{
    VeVU::VideoCapture *capture = player->videoCapture();
    QSignalSpy captured(capture, &VeVU::VideoCapture::imageCaptured);
    QSignalSpy failed(capture, &VeVU::VideoCapture::failed);
    const bool autoSave = capture->autoSave();
    capture->setAutoSave(false);
    capture->capture();
    if (!QTest::qWaitFor([&] { return !captured.isEmpty() || !failed.isEmpty(); }, kWaitMs))
        qWarning("no capture result within the time-out");
    // Restored after a time-out too, so the caller's setting survives. Without a captured image
    // the result is a null QImage.
    capture->setAutoSave(autoSave);
    return captured.isEmpty() ? QImage() : captured.first().first().value<QImage>();
}

} // namespace TestMedia
