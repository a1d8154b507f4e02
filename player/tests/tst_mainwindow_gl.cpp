/*
 * Drives a real MainWindow through Qt Test and judges the result by the pixels that reach the
 * display. A solid-colour clip is encoded once with ffmpeg, then each test builds its own window,
 * chooses a renderer through the "rendererId" property before showing it, and looks up the player
 * among the window's children. Playback is asynchronous, so most checks after starting a file are
 * polled with a timeout. Known flat colours let a single centre pixel tell a good picture from a
 * missing or wrong one.
 */
#include "Config.h"
#include "MainWindow.h"
#include "OSDFilter.h"
#include "Slider.h"
#include "VideoEQConfigPage.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoRenderer.h>

#include <QApplication>
#include <QMenu>
#include <QOpenGLWidget>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <clocale>
#include <memory>

namespace {

// Upper limit in milliseconds for the polled checks. They return as soon as their condition holds,
// so a large value costs time only when a test fails.
constexpr int kWaitMs = 20000;

// The margins absorb the small shifts of lossy encoding and YUV to RGB conversion: (3, 2, 250)
// passes, while black fails on its blue value and white on its red and green.
bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

// The middle of what the renderer shows: a QOpenGLWidget's frame buffer, else the screen under
// the widget (the default OpenGL renderer draws straight into its native window).
QRgb centreOf(VeVU::VideoRenderer *renderer)
{
    QWidget *widget = renderer->widget();
    // The screen grab reads whatever is displayed at that place, so the window must already be
    // exposed.
    const QImage image = qobject_cast<QOpenGLWidget *>(widget)
                             ? qobject_cast<QOpenGLWidget *>(widget)->grabFramebuffer()
                             : widget->screen()->grabWindow(widget->winId()).toImage();
    // Uses the size of the image, not of the widget, because the two differ when the screen has a
    // scale factor.
    return image.pixel(image.width() / 2, image.height() / 2);
}

// Compares the full text and looks only at the menu's direct entries, not inside submenus. Gives
// null when nothing matches.
QAction *findEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// The main window with the OpenGL renderer, under Xvfb with Mesa.
class tst_MainWindowGL : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // On Unix, QApplication adopts the locale of the environment, and it already exists when
        // this runs. Resetting the numeric part keeps the dot as decimal separator for C number
        // functions.
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("blue.mkv"));
        QProcess process;
        // Ten seconds at 25 frames per second gives 250 identical frames, so it doesn't matter
        // which one is on screen when a pixel is sampled.
        process.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                      {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                       QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                       QStringLiteral("-i"), QStringLiteral("color=c=blue:s=320x240:r=25:d=10"),
                       QStringLiteral("-c:v"), QStringLiteral("mpeg4"), m_clip});
        // Also false when the process could not start, so the exit code is read only after a real
        // run.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
    }

    // Starts on the OpenGL renderer, then switches to the QPainter renderer through the menu
    // and plays on it.
    void installsAndSwitchesRenderer()
    {
        MainWindow window;
        window.setProperty("rendererId", VeVU::VideoRendererId_OpenGLWidget);
        window.setAudioBackends({QStringLiteral("null")});
        window.resize(480, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The player may appear only after the window is exposed, hence the retry. The macro
        // yields no value, so the pointer is fetched again afterwards.
        QTRY_VERIFY(window.findChild<VeVU::AVPlayer *>());
        auto *player = window.findChild<VeVU::AVPlayer *>();

        auto *gl = dynamic_cast<VeVU::VideoRenderer *>(player->renderer());
        QVERIFY(gl);
        QCOMPARE(gl->id(), VeVU::VideoRendererId_OpenGLWidget);
        QWidget *glWidget = gl->widget();
        QCOMPARE(glWidget->parentWidget(), &window);
        // A QOpenGLWidget becomes valid only once its context and resources have been created,
        // which happens after it is shown.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QOpenGLWidget *>(glWidget)->isValid(), kWaitMs);
        auto *eq = window.findChild<VideoEQConfigPage *>();
        QCOMPARE(eq->engines(), (QVector<VideoEQConfigPage::Engine>{VideoEQConfigPage::SWScale,
                                                                    VideoEQConfigPage::GLSL}));
        QCOMPARE(eq->engine(), VideoEQConfigPage::GLSL);
        // The GLSL engine adjusts colours on the GPU: no pixel format is forced on the decoder.
        QVERIFY(!gl->isPreferredPixelFormatForced());

        QMenu *options = window.findChild<QMenu *>(QStringLiteral("optionsMenu"));
        QMenu *renderers = findEntry(options, QStringLiteral("Renderer"))->menu();
        // QPointer turns null when the widget is destroyed, which makes the removal of the old
        // renderer's widget observable without touching a dangling pointer.
        QPointer<QWidget> oldWidget(glWidget);
        const QString painterName =
            QString::fromLatin1(VeVU::VideoRenderer::name(VeVU::VideoRendererId_Widget));
        findEntry(renderers, painterName)->trigger();
        auto *painter = dynamic_cast<VeVU::VideoRenderer *>(player->renderer());
        QVERIFY(painter && painter != gl);
        QCOMPARE(painter->id(), VeVU::VideoRendererId_Widget);
        // Polled, unlike the check of the new renderer above, so the old widget may be destroyed
        // later from the event loop.
        QTRY_VERIFY(oldWidget.isNull());
        QCOMPARE(painter->widget()->parentWidget(), &window);
        // Gathers every checked entry instead of testing just the new one, so an old entry left
        // checked would give two names and fail the comparison.
        QStringList checked;
        for (QAction *action : renderers->actions()) {
            if (action->isChecked())
                checked.append(action->text());
        }
        QCOMPARE(checked, QStringList{painterName});
        // The engine list follows the renderer: GLSL is gone, and colour adjustment now relies on
        // a forced RGB32 format, the reverse of the state checked before the switch.
        QCOMPARE(eq->engines(), QVector<VideoEQConfigPage::Engine>{VideoEQConfigPage::SWScale});
        QVERIFY(painter->isPreferredPixelFormatForced());
        QCOMPARE(painter->preferredPixelFormat(), VeVU::VideoFormat::Format_RGB32);

        window.play(m_clip);
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), kWaitMs);
        QWidget *video = painter->widget();
        // The whole expression is evaluated again on each poll, so each try grabs a fresh picture.
        // Playing can be reported before the first frame is painted.
        QTRY_VERIFY_WITH_TIMEOUT(
            isBlue(video->grab().toImage().pixel(video->width() / 2, video->height() / 2)),
            kWaitMs);
    }

    void playsOnTheOpenGLRenderers_data()
    {
        // The test function below runs once per row, with the row's renderer id fetched by this
        // column name.
        QTest::addColumn<int>("id");
        QTest::newRow("gl") << VeVU::VideoRendererId_GLWidget2;
        QTest::newRow("opengl") << VeVU::VideoRendererId_OpenGLWidget;
    }

    // A file asked for before the window is up waits for the renderer to take video, then
    // plays on it; a second file plays on the same renderer; the picture takes mouse input.
    void playsOnTheOpenGLRenderers()
    {
        QFETCH(int, id);
        MainWindow window;
        window.setProperty("rendererId", id);
        window.setAudioBackends({QStringLiteral("null")});
        window.play(m_clip);
        window.resize(480, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.findChild<VeVU::AVPlayer *>());
        auto *player = window.findChild<VeVU::AVPlayer *>();
        auto *renderer = dynamic_cast<VeVU::VideoRenderer *>(player->renderer());
        QVERIFY(renderer);
        QCOMPARE(renderer->id(), id);
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), kWaitMs);
        QVERIFY(renderer->isReadyForVideo());
        QTRY_VERIFY_WITH_TIMEOUT(isBlue(centreOf(renderer)), kWaitMs);

        // Created once the first file is already playing, so both spies count only what is emitted
        // from here on.
        QSignalSpy errors(player, &VeVU::AVPlayer::error);
        QSignalSpy shown(player, &VeVU::AVPlayer::frameShown);
        window.play(m_clip);
        // The first file may still be reported as playing, so a frame shown since the spy was set
        // up is required as well.
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying() && !shown.isEmpty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(isBlue(centreOf(renderer)), kWaitMs);
        QCOMPARE(errors.size(), 0);

        // A double click arriving at the window under the picture (the renderer's own native
        // window for "gl") reaches the player's filter on the renderer: full screen.
        QWidget *video = renderer->widget();
        // windowHandle() is null for a widget without a native window of its own. The click then
        // goes to the top-level window and needs its coordinates: in a 480x360 picture placed 20
        // pixels down, the centre (240, 180) becomes (240, 200).
        QWindow *target = video->windowHandle() ? video->windowHandle() : window.windowHandle();
        const QPoint centre(video->width() / 2, video->height() / 2);
        QTest::mouseDClick(target, Qt::LeftButton, {},
                           video->windowHandle() ? centre : video->mapTo(&window, centre));
        QTRY_VERIFY(window.isFullScreen());
    }

    // A stored shader that does not compile is left out: the picture plays, with a message.
    void brokenStoredShaderIsLeftOut()
    {
        // The configuration is a single shared instance, so it is filled in before the window is
        // created. The undeclared name "nosuch" is what makes the GLSL compilation fail.
        Config::instance().setUserShaderEnabled(true).setFragSample(QString()).setFragPostProcess(
            QStringLiteral("gl_FragColor.rgb = nosuch;"));
        // Red, so that the solid blue of a failed shader shows.
        const QString red = m_dir.filePath(QStringLiteral("red.mkv"));
        // execute() blocks until ffmpeg ends and returns a negative value if it cannot start or
        // crashes, so one comparison with 0 covers those cases too.
        QCOMPARE(QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                                   {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                    QStringLiteral("error"), QStringLiteral("-f"),
                                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("color=c=red:s=320x240:r=25:d=10"),
                                    QStringLiteral("-c:v"), QStringLiteral("mpeg4"), red}),
                 0);
        MainWindow window;
        window.setProperty("rendererId", VeVU::VideoRendererId_OpenGLWidget);
        window.setAudioBackends({QStringLiteral("null")});
        window.resize(480, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.findChild<VeVU::AVPlayer *>());
        auto *player = window.findChild<VeVU::AVPlayer *>();
        window.play(red);
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), kWaitMs);
        auto *renderer = dynamic_cast<VeVU::VideoRenderer *>(player->renderer());
        const auto isRed = [](QRgb pixel) {
            return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
        };
        QTRY_VERIFY_WITH_TIMEOUT(isRed(centreOf(renderer)), kWaitMs);
        // Lets the event loop run for about seven more frames at 25 per second, so a picture that
        // turns wrong shortly after the first red frame is also caught.
        QTest::qWait(300);
        QVERIFY(isRed(centreOf(renderer)));
        auto *osd = window.findChild<OSDFilter *>();
        QVERIFY(osd);
        QVERIFY2(osd->message().contains(QLatin1String("does not compile")),
                 qPrintable(osd->message()));
        // The shared configuration outlives this window, so the shader is switched off again for
        // whatever runs next.
        Config::instance().setUserShaderEnabled(false);
    }

private:
    // Owns the generated clips: the directory and its contents are deleted with the test object,
    // after the last test has run.
    QTemporaryDir m_dir;
    QString m_clip;
};

// Supplies main() with a QApplication, which widgets need. The moc include follows because the
// Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(tst_MainWindowGL)
#include "tst_mainwindow_gl.moc"
