/*
 * Plays a plain blue clip in a real widget renderer and reads the widget's pixels to see whether
 * the time display appears. Blue stands for the picture and white for the text, so two colour
 * tests are enough to find the text and measure its place. Playback is paused before the first
 * look, so the same picture is compared without and with the display. The test needs the ffmpeg
 * tool and a platform that can show a window.
 */
#include "OSDFilter.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/VideoRenderer.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <clocale>
#include <memory>

namespace {

// The limits are loose because the clip is lossy and goes through a YUV conversion, so the blue
// does not come back exactly.
bool isFrameBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

bool isTextWhite(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

// Where the white text pixels of a grab lie; empty when there are none.
QRect whiteArea(const QImage &image)
{
    // Starts as a null rectangle, which a union ignores. The first white pixel sets the area and
    // later ones widen it to the smallest box around them.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isTextWhite(image.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

} // namespace

// The OSD over a real picture: a solid blue clip played through the QPainter renderer.
class tst_OSDRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // On Unix the Qt application object takes over the user's locale, which may write decimals
        // with a comma. It already exists here, so the number format is set back for this process.
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_dir.isValid());
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY2(!ffmpeg.isEmpty(), "the ffmpeg tool makes the clip");
        m_clip = m_dir.filePath(QStringLiteral("blue.mp4"));
        QProcess process;
        process.start(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                               QStringLiteral("-loglevel"), QStringLiteral("error"),
                               QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("color=c=blue:s=320x240:d=3"),
                               QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), m_clip});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
    }

    void drawsTextOverTheFrame()
    {
        VeVU::AVPlayer player;
        player.audio()->setBackends({QStringLiteral("null")});
        // Locals are destroyed in reverse order: the filter first, then the renderer, then the
        // player.
        std::unique_ptr<VeVU::VideoRenderer> renderer(
            VeVU::VideoRenderer::create(VeVU::VideoRendererId_Widget));
        QVERIFY(renderer && renderer->isAvailable());
        QWidget *widget = renderer->widget();
        QVERIFY(widget);
        widget->resize(320, 240);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        auto grab = [widget] {
            return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };

        OSDFilter osd;
        QVERIFY(osd.installTo(renderer.get()));
        player.setRenderer(renderer.get());
        QSignalSpy started(&player, &VeVU::AVPlayer::started);
        player.play(m_clip);
        // Polls the count and does not use wait(), so a signal sent from inside play() counts too.
        QTRY_VERIFY_WITH_TIMEOUT(started.count() > 0, 10000);
        // The clip lasts only 3 s; pausing keeps its picture in place for the checks that follow.
        player.pause(true);

        // Show type 9: the frame alone.
        QTRY_VERIFY_WITH_TIMEOUT(isFrameBlue(grab().pixel(160, 120)), 10000);
        QVERIFY(whiteArea(grab()).isEmpty());

        osd.setShowType(VeVU::OSD::ShowCurrentAndTotalTime);
        // A paused player may not bring a new frame, so the widget is asked to repaint with the
        // new show type.
        widget->update();
        QTRY_VERIFY_WITH_TIMEOUT(!whiteArea(grab()).isEmpty(), 10000);
        const QImage image = grab();
        // Centred text, the frame's colour around it.
        const QRect text = whiteArea(image);
        // Gives the measured place of the text in the failure message.
        const QString where = QStringLiteral("text at %1,%2 %3x%4")
                                  .arg(text.x())
                                  .arg(text.y())
                                  .arg(text.width())
                                  .arg(text.height());
        QVERIFY2(qAbs(text.center().x() - image.width() / 2) <= 4, qPrintable(where));
        QVERIFY2(qAbs(text.center().y() - image.height() / 2) <= 4, qPrintable(where));
        // In a 320 pixel wide grab the text must be narrower than 280, so white spread over the
        // whole picture does not pass as centred text.
        QVERIFY2(text.width() < image.width() - 40, qPrintable(where));
        for (const QPoint &corner :
             {QPoint(5, 5), QPoint(314, 5), QPoint(5, 234), QPoint(314, 234)})
            QVERIFY(isFrameBlue(image.pixel(corner)));
        // Ends playback while the renderer and the filter still exist.
        player.stop();
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

QTEST_MAIN(tst_OSDRenderer)
#include "tst_osdrenderer.moc"
