/*
 * Checks the log lines that report when a picture was shown, after a playback starts and after a
 * seek. One player with a widget renderer plays a generated clip, and a reporter attached to it
 * writes to the debug log. The cases collect that log in a MessageLog, pick out lines by pattern
 * and compare their number and moments with the requests made. Times on both sides are read as
 * milliseconds from FrameTimeReporter's clock, so a moment earlier than its request means a wrong
 * picture was reported.
 */
#include "FrameTimeReporter.h"
#include "MessageLog.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/VideoRenderer.h>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <clocale>

namespace {

// Matches a whole line such as "first frame shown at 1234.567 ms (picture area 320x240)". Group 1
// is the moment, with exactly three decimals; groups 2 and 3 are the width and height.
const QRegularExpression kFirstFrame(
    QStringLiteral("^first frame shown at (\\d+\\.\\d{3}) ms \\(picture area (\\d+)x(\\d+)\\)$"));
const QRegularExpression
    kSeekFrame(QStringLiteral("^frame after seek shown at (\\d+\\.\\d{3}) ms$"));

// The moments of the logged lines that match the pattern, in log order.
QList<double> moments(const MessageLog &log, const QRegularExpression &pattern)
{
    QList<double> result;
    for (const QString &line : log.debugs()) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            result.append(match.captured(1).toDouble());
    }
    return result;
}

} // namespace

class tst_FrameTimeReporter : public QObject
{
    Q_OBJECT

private:
    bool startPlaying()
    {
        QSignalSpy started(m_player, &VeVU::AVPlayer::started);
        m_player->play(m_clip);
        return started.wait(20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        QProcess ffmpeg;
        // A key frame every second, so key-frame seeks land away from accurate ones.
        ffmpeg.start(
            QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
            {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=size=160x120:rate=25:duration=8"), QStringLiteral("-g"),
             QStringLiteral("25"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), m_clip});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

        m_window = new QWidget;
        m_player = new VeVU::AVPlayer(m_window);
        m_player->audio()->setBackends({QStringLiteral("null")});
        m_renderer = VeVU::VideoRenderer::create(VeVU::VideoRendererId_Widget);
        QVERIFY(m_renderer && m_renderer->isAvailable());
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_renderer->widget());
        m_player->setRenderer(m_renderer);
        // The pointer is not kept: the cases see the reporter's work through the debug log alone.
        new FrameTimeReporter(m_player, m_player);
        m_window->resize(320, 240);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanupTestCase() { delete m_window; }

    // Qt Test calls this after each test function and each data row, failed ones included. It
    // undoes the repeat and stop position that firstFrameOncePerPlay() sets, and stops the player
    // so the next row begins a new playback.
    void cleanup()
    {
        m_player->setRepeat(0);
        m_player->setStopPosition(VeVU::AVPlayer::noStopPosition);
        m_player->stop();
    }

    // One line per playback, with a moment after its request and the size of the picture area;
    // the passes of a repeat are the same playback.
    void firstFrameOncePerPlay()
    {
        MessageLog log;
        for (int play = 1; play <= 2; ++play) {
            // Taken before the playback is requested, so the reported moment may not be earlier.
            const double requested = FrameTimeReporter::monotonicMs();
            QVERIFY(startPlaying());
            // The picture may come later than the start signal, so the log is polled. The log is
            // not cleared between the rounds, so the count must be 1 and then 2.
            QTRY_COMPARE_WITH_TIMEOUT(moments(log, kFirstFrame).size(), play, 20000);
            QVERIFY(moments(log, kFirstFrame).last() >= requested);
            m_player->stop();
        }
        // The first debug line must itself be the first-frame line. Another line would not match
        // and would give a size of 0x0.
        const QRegularExpressionMatch match = kFirstFrame.match(log.debugs().first());
        QCOMPARE(QSize(match.captured(2).toInt(), match.captured(3).toInt()),
                 m_renderer->widget()->size());

        log.clear();
        // Stopping at 400 ms keeps the passes short; a repeat of 2 means three passes in all.
        m_player->setStopPosition(400);
        m_player->setRepeat(2);
        QSignalSpy stopped(m_player, &VeVU::AVPlayer::stopped);
        QVERIFY(startPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(m_player->mediaStatus(), VeVU::EndOfMedia, 20000);
        QVERIFY(stopped.size() >= 3); // three passes, so the repeat really ran
        QCOMPARE(moments(log, kFirstFrame).size(), 1);
        // Going back to the start for another pass must not be logged as a seek.
        QVERIFY(moments(log, kSeekFrame).isEmpty());
    }

    void oneLinePerSeek_data()
    {
        QTest::addColumn<int>("seekType");
        QTest::addColumn<bool>("paused");
        QTest::newRow("accurate, playing") << int(VeVU::AVPlayer::AccurateSeek) << false;
        QTest::newRow("accurate, paused") << int(VeVU::AVPlayer::AccurateSeek) << true;
        QTest::newRow("key frame, playing") << int(VeVU::AVPlayer::KeyFrameSeek) << false;
        QTest::newRow("key frame, paused") << int(VeVU::AVPlayer::KeyFrameSeek) << true;
    }

    // Each seek gives one line whose picture came after the request: never a picture of before.
    void oneLinePerSeek()
    {
        QFETCH(int, seekType);
        QFETCH(bool, paused);
        MessageLog log;
        m_player->setSeekType(seekType);
        QVERIFY(startPlaying());
        // Waits until the first picture is reported, so that its line is out of the way before the
        // seeks begin.
        QTRY_COMPARE_WITH_TIMEOUT(moments(log, kFirstFrame).size(), 1, 20000);
        if (paused) {
            // Waits for the player to confirm the pause; a seek sent earlier could still meet a
            // running playback.
            QSignalSpy pausedSpy(m_player, &VeVU::AVPlayer::paused);
            m_player->pause(true);
            QVERIFY(pausedSpy.wait(10000));
        }
        // The targets jump forwards and backwards. With a key frame each second, 5300, 1700 and
        // 6100 fall between key frames while 3000 falls on one. They all lie well inside the 8
        // seconds, so playback does not reach the end during the checks.
        const QList<qint64> targets = {5300, 1700, 6100, 3000};
        for (int i = 0; i < targets.size(); ++i) {
            QSignalSpy finished(m_player, &VeVU::AVPlayer::seekFinished);
            const double requested = FrameTimeReporter::monotonicMs();
            m_player->seek(targets[i]);
            QVERIFY(finished.wait(10000));
            // Waiting for exactly one more line before the next seek ties each line to its own
            // request.
            QTRY_COMPARE_WITH_TIMEOUT(moments(log, kSeekFrame).size(), i + 1, 10000);
            QVERIFY2(moments(log, kSeekFrame).last() >= requested,
                     "the line names a picture shown before the seek");
        }
        QTest::qWait(300); // later pictures of the playback add no line
        QCOMPARE(moments(log, kSeekFrame).size(), targets.size());
        // A seek continues the same playback, so it must not produce a second first-frame line.
        QCOMPARE(moments(log, kFirstFrame).size(), 1);
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
    QWidget *m_window = nullptr;
    VeVU::AVPlayer *m_player = nullptr;
    VeVU::VideoRenderer *m_renderer = nullptr;
};

QTEST_MAIN(tst_FrameTimeReporter)
#include "tst_frametimereporter.moc"
