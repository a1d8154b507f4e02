// Playback life cycle of AVPlayer against the real engine: start, position, pause, stop,
// end of media, bad input, seeking, speed, repetition of a range.
#include "TestMedia.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using VeVU::AVError;
using VeVU::AVPlayer;
using VeVU::MediaStatus;

// Each test creates its own player, so no state passes from one to the next. Where a step only
// takes effect in the event loop, the test waits for a signal or polls; where a plain check
// follows the call, the result is required at once, and that difference is part of what is tested.
class PlaybackTest : public QObject
{
    Q_OBJECT
private slots:
    void startPauseStop();
    void endOfMedia();
    void replaceWhileLoadingAndPlaying();
    void badInput_data();
    void badInput();
    void silentServerTimesOut();
    void playsOverLoopbackHttp();
    void seek_data();
    void seek();
    void frameSteps();
    void speed();
    void repeatRange();
    void stopWhileRepeatingEnds();
};

// Follows one player through a whole session and then two more, to show that stopping leaves
// nothing behind that would disturb the next start.
void PlaybackTest::startPauseStop()
{
    AVPlayer player;
    player.audio()->setBackends({QStringLiteral("null")});
    // The spies are created before playback, so the very first status change is recorded and the
    // order can be checked by index below.
    QSignalSpy statuses(&player, &AVPlayer::mediaStatusChanged);
    QSignalSpy stopped(&player, &AVPlayer::stopped);
    QSignalSpy paused(&player, &AVPlayer::paused);
    QSignalSpy positions(&player, &AVPlayer::positionChanged);

    QVERIFY(TestMedia::playAndWait(&player, TestMedia::path("colours.mp4")));
    QVERIFY(player.isPlaying());
    QCOMPARE(player.currentRepeat(), 0);
    QVERIFY(qAbs(player.duration() - 3000) <= 100);
    // With no time range set, both stop positions are the end of the media.
    QCOMPARE(player.mediaStopPosition(), player.duration());
    QCOMPARE(player.stopPosition(), player.duration());
    QVERIFY(player.isSeekable());
    QVERIFY(statuses.count() >= 2);
    QCOMPARE(statuses.at(0).first().value<MediaStatus>(), VeVU::LoadingMedia);
    QCOMPARE(statuses.at(1).first().value<MediaStatus>(), VeVU::LoadedMedia);
    QTRY_COMPARE_WITH_TIMEOUT(player.mediaStatus(), VeVU::BufferedMedia, TestMedia::kWaitMs);
    QVERIFY(positions.wait(TestMedia::kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 0, TestMedia::kWaitMs);

    player.pause(true);
    // The pause is confirmed by a signal that arrives through the event loop, not by the return of
    // pause().
    QVERIFY(paused.wait(TestMedia::kWaitMs));
    QCOMPARE(paused.last().first().toBool(), true);
    QVERIFY(player.isPaused());
    player.togglePause();
    QVERIFY(paused.wait(TestMedia::kWaitMs));
    QVERIFY(!player.isPaused());

    player.stop();
    // Listeners see the stop at once, before anything they call next.
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!player.isPlaying());
    // A count of -1 means that no pass is running; the first pass is 0.
    QCOMPARE(player.currentRepeat(), -1);
    QCOMPARE(player.mediaStatus(), VeVU::NoMedia);

    // The same player plays again after a stop, not paused even when it was stopped paused.
    QVERIFY(TestMedia::playAndWait(&player, TestMedia::path("colours.mp4")));
    player.pause(true);
    QVERIFY(paused.wait(TestMedia::kWaitMs));
    player.stop();
    QVERIFY(TestMedia::playAndWait(&player, TestMedia::path("colours.mp4")));
    QVERIFY(!player.isPaused());
    // Going beyond 200 ms, five frames of 40 ms, shows that the clock really runs again and has
    // not merely been started.
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 200, TestMedia::kWaitMs);
}

// Lets the clip run out by itself. At four times the speed its 3 seconds take about 750 ms.
void PlaybackTest::endOfMedia()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    player->setSpeed(4.0);
    QSignalSpy stopped(player, &AVPlayer::stopped);
    QSignalSpy statuses(player, &AVPlayer::mediaStatusChanged);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    QVERIFY(stopped.wait(TestMedia::kWaitMs));
    QCOMPARE(stopped.count(), 1);
    // The end may be followed by other status changes, so it is searched for in the whole list and
    // not expected in a fixed place.
    bool sawEnd = false;
    for (const QList<QVariant> &s : qAsConst(statuses))
        sawEnd = sawEnd || s.first().value<MediaStatus>() == VeVU::EndOfMedia;
    QVERIFY(sawEnd);
    QVERIFY(!player->isPlaying());
    // The position must stay at the end after stopping and not fall back to zero. The last of the
    // 75 frames starts at 74 * 40 = 2960 ms, so 2900 leaves a little room.
    QVERIFY(player->position() >= 2900);
    delete player;
}

// Replaces a media in two situations that must give different signals: one still loading, which
// sends no stop, and one already playing, which sends exactly one. The number of audio tracks, 2
// or 1, tells the two files apart.
void PlaybackTest::replaceWhileLoadingAndPlaying()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    QSignalSpy started(player, &AVPlayer::started);
    QSignalSpy stopped(player, &AVPlayer::stopped);
    QSignalSpy errors(player, &AVPlayer::error);
    // The first load is abandoned before it starts: only the second one counts.
    player->play(TestMedia::path("colours.mp4"));
    // There is no return to the event loop between the two calls, so the first load has had no
    // chance to report a start.
    player->play(TestMedia::path("twoaudio.mkv"));
    QVERIFY(started.wait(TestMedia::kWaitMs));
    QCOMPARE(player->file(), TestMedia::path("twoaudio.mkv"));
    QTRY_COMPARE_WITH_TIMEOUT(player->audioStreamCount(), 2, TestMedia::kWaitMs);
    QCOMPARE(stopped.count(), 0);

    // Replacing a playing media stops it first.
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    QCOMPARE(stopped.count(), 1);
    // One start for the second file and one for the third; the abandoned load adds none.
    QCOMPARE(started.count(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(player->audioStreamCount(), 1, TestMedia::kWaitMs);
    QVERIFY(qAbs(player->duration() - 3000) <= 100);
    QVERIFY(errors.isEmpty());
    delete player;
}

// Each row pairs an input with the error code it must give, so that a missing file, unreadable
// content and a refused connection can be told apart by the caller.
void PlaybackTest::badInput_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::newRow("missing file") << TestMedia::path("no-such-file.mp4") << int(AVError::OpenError);
    QTest::newRow("garbage") << TestMedia::path("garbage.mp4") << int(AVError::FormatError);
    QTest::newRow("closed loopback port")
        << QStringLiteral("http://127.0.0.1:9/clip.mp4") << int(AVError::NetworkError);
    QTest::newRow("empty name") << QString() << int(AVError::OpenError);
}

// A failed load must report an error, end in InvalidMedia and send no start. The same player then
// plays a good file, so the failure must not stick.
void PlaybackTest::badInput()
{
    QFETCH(QString, file);
    QFETCH(int, code);
    AVPlayer *player = TestMedia::quietPlayer(this);
    player->setInterruptTimeout(5000);
    QSignalSpy errors(player, &AVPlayer::error);
    QSignalSpy started(player, &AVPlayer::started);
    player->play(file);
    // Some inputs may fail while play() is still running. wait() only sees signals sent after it
    // begins, so the errors already recorded are checked first.
    QVERIFY(errors.count() > 0 || errors.wait(TestMedia::kWaitMs));
    const AVError e = errors.first().first().value<AVError>();
    QCOMPARE(int(e.error()), code);
    QVERIFY(!e.string().isEmpty());
    QCOMPARE(player->mediaStatus(), VeVU::InvalidMedia);
    QCOMPARE(started.count(), 0);
    QVERIFY(!player->isPlaying());
    // Still usable.
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    delete player;
}

void PlaybackTest::silentServerTimesOut()
{
    // Accepts connections and never answers: only the time-out can end the load.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Accepted connections are only kept here, not read or answered, so the client sees an open
    // connection without data. They are accepted while the wait for the error below runs the event
    // loop.
    QList<QTcpSocket *> clients;
    connect(&server, &QTcpServer::newConnection, this,
            [&] { clients << server.nextPendingConnection(); });
    AVPlayer *player = TestMedia::quietPlayer(this);
    player->setInterruptTimeout(1500);
    QSignalSpy errors(player, &AVPlayer::error);
    player->play(QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(server.serverPort()));
    // The time-out itself is 1500 ms; the other 8 seconds are slack for a slow machine, giving
    // 9500 ms in all.
    QVERIFY(errors.wait(1500 + 8000));
    QCOMPARE(errors.first().first().value<AVError>().error(), AVError::OpenTimedout);
    QCOMPARE(player->mediaStatus(), VeVU::InvalidMedia);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    delete player;
}

// Serves the clip from memory in the same thread as the test. The server answers while the waits
// below run the event loop, and the player is deleted before the server and the data go out of
// scope.
void PlaybackTest::playsOverLoopbackHttp()
{
    // Answers every request with the whole clip.
    QFile clip(TestMedia::path("colours.mp4"));
    QVERIFY(clip.open(QIODevice::ReadOnly));
    const QByteArray body = clip.readAll();
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, &body] {
            // An empty line ends the request header; nothing is sent until it has been seen.
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
            socket->write(body);
            // disconnectFromHost() closes the connection after the data still waiting has been
            // written, so the clip is not cut short.
            socket->disconnectFromHost();
        });
    });
    AVPlayer *player = TestMedia::quietPlayer(this);
    QSignalSpy errors(player, &AVPlayer::error);
    QVERIFY(TestMedia::playAndWait(
        player, QStringLiteral("http://127.0.0.1:%1/colours.mp4").arg(server.serverPort())));
    QVERIFY(qAbs(player->duration() - 3000) <= 100);
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0, TestMedia::kWaitMs);
    QVERIFY(errors.isEmpty());
    player->stop();
    delete player;
}

// The last two columns are the allowed range of the resulting position. An accurate seek to 1530
// falls into frame 38, which starts at 38 * 40 = 1520, and the next frame at 1560 is accepted too.
// A key frame seek goes back, never forward: 1530 gives 1000, and 2990 gives 2000 although 3000 is
// nearer.
void PlaybackTest::seek_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<qint64>("earliest");
    QTest::addColumn<qint64>("latest");
    // One frame is 40 ms; key frames are at every whole second.
    QTest::newRow("accurate") << int(AVPlayer::AccurateSeek) << qint64(1530) << qint64(1520)
                              << qint64(1560);
    QTest::newRow("accurate near end")
        << int(AVPlayer::AccurateSeek) << qint64(2900) << qint64(2880) << qint64(2960);
    QTest::newRow("key frame") << int(AVPlayer::KeyFrameSeek) << qint64(1530) << qint64(1000)
                               << qint64(1000);
    QTest::newRow("key frame before second")
        << int(AVPlayer::KeyFrameSeek) << qint64(2990) << qint64(2000) << qint64(2000);
}

// Playback is paused before the seek, so the position read after it is where the seek landed and
// has not moved on since.
void PlaybackTest::seek()
{
    QFETCH(int, type);
    QFETCH(qint64, target);
    QFETCH(qint64, earliest);
    QFETCH(qint64, latest);
    AVPlayer *player = TestMedia::quietPlayer(this);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    player->pause(true);
    QSignalSpy finished(player, &AVPlayer::seekFinished);
    // The type applies to the seeks that follow, so it is set before seek().
    player->setSeekType(type);
    player->seek(target);
    QVERIFY(finished.wait(TestMedia::kWaitMs));
    QVERIFY2(player->position() >= earliest && player->position() <= latest,
             qPrintable(QString::number(player->position())));
    delete player;
}

// Steps by single frames of 40 ms from a known frame: 1000, 1040, 1080 and back to 1040. The
// positions are compared exactly, so a skipped or repeated frame fails the test.
void PlaybackTest::frameSteps()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    QVERIFY(TestMedia::seekPaused(player, 1000));
    QCOMPARE(player->position(), 1000);
    player->stepForward();
    QTRY_COMPARE_WITH_TIMEOUT(player->position(), 1040, TestMedia::kWaitMs);
    player->stepForward();
    QTRY_COMPARE_WITH_TIMEOUT(player->position(), 1080, TestMedia::kWaitMs);
    QSignalSpy finished(player, &AVPlayer::seekFinished);
    // A step back is confirmed by the signal of a finished seek, while the forward steps above are
    // followed by polling the position.
    player->stepBackward();
    QVERIFY(finished.wait(TestMedia::kWaitMs));
    QCOMPARE(player->position(), 1040);
    QVERIFY(player->isPaused());
    delete player;
}

// speed() returns the value asked for at once, while speedChanged reports the rate the engine has
// taken on. The test checks both, as they may differ.
void PlaybackTest::speed()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    QSignalSpy speeds(player, &AVPlayer::speedChanged);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    player->setSpeed(2.0);
    QCOMPARE(player->speed(), 2.0);
    // The list is tested for being empty first, since last() must not be called on an empty one.
    QTRY_VERIFY_WITH_TIMEOUT(!speeds.isEmpty() && speeds.last().first().toDouble() == 2.0,
                             TestMedia::kWaitMs);
    // Zero is kept as asked while the engine runs at its slowest rate.
    player->setSpeed(0.0);
    QCOMPARE(player->speed(), 0.0);
    QTRY_VERIFY_WITH_TIMEOUT(speeds.last().first().toDouble() == 0.01, TestMedia::kWaitMs);
    delete player;
}

// A repeat value of 2 means two passes after the first, three in all. The range of 800 ms takes
// about 400 ms a pass at double speed.
void PlaybackTest::repeatRange()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    player->setSpeed(2.0);
    player->setNotifyInterval(40);
    player->setRepeat(2);
    player->setTimeRange(1000, 1800);
    QCOMPARE(player->startPosition(), 1000);
    QList<int> repeatsAtStart;
    QList<int> repeatsAtStop;
    qint64 latestPosition = 0;
    // The repeat count is read inside the signal, because the value at that moment is what
    // listeners depend on; read after the wait it would show just the final state.
    connect(player, &AVPlayer::started, this, [&] { repeatsAtStart << player->currentRepeat(); });
    connect(player, &AVPlayer::stopped, this, [&] { repeatsAtStop << player->currentRepeat(); });
    connect(player, &AVPlayer::positionChanged, this,
            [&](qint64 pos) { latestPosition = qMax(latestPosition, pos); });
    QSignalSpy statuses(player, &AVPlayer::mediaStatusChanged);
    player->play(TestMedia::path("colours.mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(repeatsAtStop.size(), 3, 3 * TestMedia::kWaitMs);
    QCOMPARE(repeatsAtStart, (QList<int>{0, 1, 2}));
    // Between passes the count says another pass follows; after the last it does not.
    QCOMPARE(repeatsAtStop, (QList<int>{0, 1, -1}));
    // The range ends at 1800 and the clip at 3000. The limit allows for a late notification but
    // still shows that playback did not run on to the end of the clip.
    QVERIFY(latestPosition < 2300);
    QCOMPARE(player->mediaStatus(), VeVU::EndOfMedia);
    QVERIFY(!player->isPlaying());
    delete player;
}

// Stops during the first of six passes. Unlike the end of a pass, where the count stays at the
// pass just played, this must set it to -1 at once.
void PlaybackTest::stopWhileRepeatingEnds()
{
    AVPlayer *player = TestMedia::quietPlayer(this);
    player->setRepeat(5);
    QVERIFY(TestMedia::playAndWait(player, TestMedia::path("colours.mp4")));
    QCOMPARE(player->currentRepeat(), 0);
    QSignalSpy stopped(player, &AVPlayer::stopped);
    player->stop();
    QCOMPARE(stopped.count(), 1);
    // A stop asked for ends the repetition: listeners must not wait for another pass.
    QCOMPARE(player->currentRepeat(), -1);
    delete player;
}

QTEST_MAIN(PlaybackTest)
#include "tst_vevu_playback.moc"
