#include "Config.h"
#include "MainWindow.h"
#include "PlayList.h"
#include "Slider.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/AudioOutput.h>
#include <VeVU/VideoPreviewWidget.h>
#include <VeVU/VideoRenderer.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

#include <clocale>
#include <memory>

namespace {

constexpr int kWaitMs = 15000;

// Makes a clip with the ffmpeg tool from lavfi sources; the extra arguments follow the inputs.
bool makeClip(const QStringList &arguments, const QString &path)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    process.start(ffmpeg, QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"),
                                      QStringLiteral("-loglevel"), QStringLiteral("error")}
                              + arguments + QStringList{path});
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// Closes every message box that shows up while it lives and remembers their titles and texts.
class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                titles.append(box->windowTitle());
                texts.append(box->text());
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start(20);
    }
    QStringList titles;
    QStringList texts;

private:
    QTimer m_timer;
};

QAction *findEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QMenu *subMenu(QWidget *window, const QString &title)
{
    QAction *entry = findEntry(window->findChild<QMenu *>(QStringLiteral("optionsMenu")), title);
    return entry ? entry->menu() : nullptr;
}

QStringList checkedEntries(QMenu *menu)
{
    QStringList checked;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            checked.append(action->text());
    }
    return checked;
}

bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

} // namespace

// The main window on the offscreen platform with the QPainter renderer and the real engine.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pendingPlayStartsOnceThePlayerExists();
    void titleOfPlayedName_data();
    void titleOfPlayedName();
    void invalidFileShowsStatusAndErrorBox();
    void bufferingTitle();
    void menusKeepOneEntryChecked();
    void unavailableRendererKeepsTheCurrentOne();
    void repeatResetsControlsAfterTheLastLoop();
    void wheelZoomsAndCtrlDragPans();
    void seekPreviewAppearsAboveTheSlider();
    void captureKeyWritesIntoTheCaptureDir();
    void keysTypedIntoTheWindowReachTheVideo();
    void osdTextIsDrawnOverTheVideo();
    void resumeStartsWhereThePlaybackStopped_data();
    void resumeStartsWhereThePlaybackStopped();

private:
    void startWindow();
    void startPlaying(const QString &file);
    VeVU::AVPlayer *player() const { return m_window->findChild<VeVU::AVPlayer *>(); }
    VeVU::VideoRenderer *renderer() const
    {
        return dynamic_cast<VeVU::VideoRenderer *>(player()->renderer());
    }
    Slider *timeSlider() const
    {
        return m_window->findChild<Slider *>(QStringLiteral("timeSlider"));
    }

    QTemporaryDir m_dir;
    QString m_clip;
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindow::resumeStartsWhereThePlaybackStopped_data()
{
    QTest::addColumn<bool>("resume");
    QTest::addColumn<qint64>("expectedLastTime");
    QTest::newRow("off") << false << qint64(0);
    QTest::newRow("on") << true << qint64(500);
}

void tst_MainWindow::resumeStartsWhereThePlaybackStopped()
{
    QFETCH(bool, resume);
    QFETCH(qint64, expectedLastTime);
    Config::instance().setResumePlayback(resume);
    startWindow();
    startPlaying(m_clip);
    player()->pause(true);
    QTRY_VERIFY(player()->isPaused());
    QSignalSpy seeked(player(), &VeVU::AVPlayer::seekFinished);
    player()->seek(500);
    QTRY_VERIFY_WITH_TIMEOUT(!seeked.isEmpty(), kWaitMs);
    player()->stop();

    auto *history = m_window->findChild<PlayList *>(QStringLiteral("history"));
    QCOMPARE(history->itemAt(0).url(), m_clip);
    QVERIFY2(qAbs(history->itemAt(0).lastTime() - expectedLastTime) <= 80,
             qPrintable(QString::number(history->itemAt(0).lastTime())));

    // Played again, the entry keeps its resume point and the playback starts there.
    QSignalSpy started(player(), &VeVU::AVPlayer::started);
    m_window->play(m_clip);
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), kWaitMs);
    QVERIFY(qAbs(history->itemAt(0).lastTime() - expectedLastTime) <= 80);
    player()->pause(true);
    QTRY_VERIFY(player()->isPaused());
    QVERIFY2(qAbs(player()->position() - expectedLastTime) <= 200,
             qPrintable(QString::number(player()->position())));
    // The resume point served that start only.
    QCOMPARE(player()->startPosition(), qint64(0));
    Config::instance().setResumePlayback(false);
}

void tst_MainWindow::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath(QStringLiteral("blue.mkv"));
    // Two seconds of blue with two audio tracks.
    QVERIFY(makeClip({QStringLiteral("-f"),       QStringLiteral("lavfi"),
                      QStringLiteral("-i"),       QStringLiteral("color=c=blue:s=320x240:r=25:d=2"),
                      QStringLiteral("-f"),       QStringLiteral("lavfi"),
                      QStringLiteral("-i"),       QStringLiteral("sine=f=440:d=2"),
                      QStringLiteral("-f"),       QStringLiteral("lavfi"),
                      QStringLiteral("-i"),       QStringLiteral("sine=f=880:d=2"),
                      QStringLiteral("-map"),     QStringLiteral("0"),
                      QStringLiteral("-map"),     QStringLiteral("1"),
                      QStringLiteral("-map"),     QStringLiteral("2"),
                      QStringLiteral("-c:v"),     QStringLiteral("mpeg4"),
                      QStringLiteral("-c:a"),     QStringLiteral("aac"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                     m_clip));
}

void tst_MainWindow::init()
{
    m_window = std::make_unique<MainWindow>();
    m_window->setProperty("rendererId", VeVU::VideoRendererId_Widget);
    m_window->setAudioBackends({QStringLiteral("null")});
}

void tst_MainWindow::cleanup()
{
    m_window.reset();
}

void tst_MainWindow::startWindow()
{
    m_window->resize(480, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(player());
}

void tst_MainWindow::startPlaying(const QString &file)
{
    m_window->play(file);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && timeSlider()->isEnabled(), kWaitMs);
}

void tst_MainWindow::pendingPlayStartsOnceThePlayerExists()
{
    // Only the last request made before the player exists is played.
    m_window->play(m_dir.filePath(QStringLiteral("never-played.mkv")));
    m_window->play(m_clip);
    QVERIFY(!player());
    startWindow();
    QTRY_VERIFY_WITH_TIMEOUT(timeSlider()->isEnabled(), kWaitMs);

    QVERIFY(m_window->windowTitle().endsWith(QLatin1String("blue.mkv")));
    QCOMPARE(timeSlider()->minimum(), 0);
    QVERIFY2(qAbs(timeSlider()->maximum() - 2000) <= 100,
             qPrintable(QString::number(timeSlider()->maximum())));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("durationLabel"))->text(),
             QStringLiteral("00:00:02"));
    auto *history = m_window->findChild<PlayList *>(QStringLiteral("history"));
    QCOMPARE(history->itemAt(0).url(), m_clip);
    QCOMPARE(history->itemAt(0).title(), QStringLiteral("blue.mkv"));
    QVERIFY(qAbs(history->itemAt(0).duration() - 2000) <= 100);
    QVERIFY(history->itemAt(1).url() != m_dir.filePath(QStringLiteral("never-played.mkv")));

    // Playing it again keeps one history entry, at the top.
    startPlaying(m_clip);
    QCOMPARE(history->itemAt(0).url(), m_clip);
    QVERIFY(history->itemAt(1).url() != m_clip);
}

void tst_MainWindow::titleOfPlayedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("local path") << QStringLiteral("@clip") << QStringLiteral("blue.mkv");
    QTest::newRow("file url") << QStringLiteral("file://@clip") << QStringLiteral("blue.mkv");
    QTest::newRow("network url") << QStringLiteral("http://127.0.0.1:9/a/b.mkv")
                                 << QStringLiteral("http://127.0.0.1:9/a/b.mkv");
}

void tst_MainWindow::titleOfPlayedName()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    name.replace(QLatin1String("@clip"), m_clip);
    startWindow();
    BoxCloser closer; // the unreachable address reports an error
    QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
    m_window->play(name);
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.first().first().toString(), title);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->windowTitle().endsWith(QLatin1Char(' ') + title)
                                 || m_window->windowTitle() == title,
                             kWaitMs);
}

void tst_MainWindow::invalidFileShowsStatusAndErrorBox()
{
    const QString bad = m_dir.filePath(QStringLiteral("bad.mkv"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    startWindow();
    BoxCloser closer;
    m_window->play(bad);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->windowTitle(), QStringLiteral("Invalid meida bad.mkv"),
                              kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!closer.titles.isEmpty(), kWaitMs);
    QCOMPARE(closer.titles.first(), QStringLiteral("Player error"));
    QVERIFY(!closer.texts.first().isEmpty());
    QVERIFY(!timeSlider()->isEnabled());
}

void tst_MainWindow::bufferingTitle()
{
    startWindow();
    startPlaying(m_clip);
    // The read speed of a local file is whatever the engine measured: check the fields' form
    // and that the unit matches the speed's band.
    const QRegularExpression form(QStringLiteral(
        "^Buffering\\.\\.\\. ( 42\\.4|100\\.0)% @([ 0-9]{4}\\.[0-9])([BKMG])/s blue\\.mkv$"));
    for (qreal fraction : {0.4235, 1.0}) {
        const qint64 speed = player()->bufferSpeed();
        QVERIFY(
            QMetaObject::invokeMethod(m_window.get(), "onBufferProgress", Q_ARG(qreal, fraction)));
        const QRegularExpressionMatch match = form.match(m_window->windowTitle());
        QVERIFY2(match.hasMatch(), qPrintable(m_window->windowTitle()));
        QCOMPARE(match.captured(1),
                 fraction < 1 ? QStringLiteral(" 42.4") : QStringLiteral("100.0"));
        if (speed != player()->bufferSpeed())
            continue;
        const QChar unit = speed > 1073741824 ? 'G'
                           : speed > 1048576  ? 'M'
                           : speed > 1024     ? 'K'
                                              : 'B';
        QCOMPARE(match.captured(3), QString(unit));
    }
}

void tst_MainWindow::menusKeepOneEntryChecked()
{
    startWindow();
    startPlaying(m_clip);
    player()->pause(true);

    QMenu *aspect = subMenu(m_window.get(), QStringLiteral("Aspect ratio"));
    QCOMPARE(checkedEntries(aspect), QStringList{QStringLiteral("Video")});
    findEntry(aspect, QStringLiteral("Video"))->trigger();
    QCOMPARE(checkedEntries(aspect), QStringList{QStringLiteral("Video")});
    findEntry(aspect, QStringLiteral("4:3"))->trigger();
    QCOMPARE(checkedEntries(aspect), QStringList{QStringLiteral("4:3")});
    QCOMPARE(renderer()->outAspectRatioMode(), VeVU::VideoOutput::CustomAspectRatio);
    QCOMPARE(renderer()->outAspectRatio(), 4.0 / 3.0);
    findEntry(aspect, QStringLiteral("Window"))->trigger();
    QCOMPARE(checkedEntries(aspect), QStringList{QStringLiteral("Window")});
    QCOMPARE(renderer()->outAspectRatioMode(), VeVU::VideoOutput::RendererAspectRatio);

    // The media's two audio streams follow the "External" entry.
    QMenu *tracks = subMenu(m_window.get(), QStringLiteral("Audio track"));
    QStringList texts;
    for (QAction *action : tracks->actions())
        texts.append(action->text());
    QCOMPARE(texts,
             (QStringList{QStringLiteral("External"), QStringLiteral("0"), QStringLiteral("1")}));
    QCOMPARE(checkedEntries(tracks), QStringList{QStringLiteral("0")});
    findEntry(tracks, QStringLiteral("0"))->trigger();
    QCOMPARE(checkedEntries(tracks), QStringList{QStringLiteral("0")});
    findEntry(tracks, QStringLiteral("1"))->trigger();
    QCOMPARE(checkedEntries(tracks), QStringList{QStringLiteral("1")});
    QTRY_COMPARE_WITH_TIMEOUT(player()->currentAudioStream(), 1, kWaitMs);

    QMenu *channels = subMenu(m_window.get(), QStringLiteral("Channel"));
    QCOMPARE(checkedEntries(channels), QStringList{QStringLiteral("As input")});
    findEntry(channels, QStringLiteral("Stereo"))->trigger();
    QCOMPARE(checkedEntries(channels), QStringList{QStringLiteral("Stereo")});
    QCOMPARE(player()->audio()->audioFormat().channelLayout(),
             VeVU::AudioFormat::ChannelLayout_Stereo);
    findEntry(channels, QStringLiteral("Stereo"))->trigger();
    QCOMPARE(checkedEntries(channels), QStringList{QStringLiteral("Stereo")});

    QMenu *renderers = subMenu(m_window.get(), QStringLiteral("Renderer"));
    const QString current = QString::fromLatin1(VeVU::VideoRenderer::name(renderer()->id()));
    QCOMPARE(checkedEntries(renderers), QStringList{current});
    VeVU::VideoRenderer *before = renderer();
    findEntry(renderers, current)->trigger();
    QCOMPARE(checkedEntries(renderers), QStringList{current});
    QCOMPARE(renderer(), before);
    for (VeVU::VideoRendererId hidden :
         {VeVU::VideoRendererId_OpenGLWindow, VeVU::VideoRendererId_GraphicsItem})
        QVERIFY(!findEntry(renderers, QString::fromLatin1(VeVU::VideoRenderer::name(hidden))));
}

void tst_MainWindow::unavailableRendererKeepsTheCurrentOne()
{
    startWindow();
    VeVU::VideoRenderer *before = renderer();
    QVERIFY(before);
    QMenu *renderers = subMenu(m_window.get(), QStringLiteral("Renderer"));
    BoxCloser closer;
    findEntry(renderers, QString::fromLatin1(VeVU::VideoRenderer::name(VeVU::VideoRendererId_XV)))
        ->trigger();
    QCOMPARE(closer.titles, QStringList{QStringLiteral("VeVU")});
    // The offscreen platform has no X11 display: the box says so.
    QCOMPARE(closer.texts, QStringList{QStringLiteral("not availabe on your platform!\nXVideo: it "
                                                      "draws on an X11 display, and this session "
                                                      "has none.")});
    QCOMPARE(renderer(), before);
    QCOMPARE(checkedEntries(renderers),
             QStringList{QString::fromLatin1(VeVU::VideoRenderer::name(before->id()))});
}

void tst_MainWindow::repeatResetsControlsAfterTheLastLoop()
{
    startWindow();
    QMenu *repeat = subMenu(m_window.get(), QStringLiteral("Repeat"));
    QAction *enable = findEntry(repeat, QStringLiteral("Enable"));
    auto *from = m_window->findChild<QTimeEdit *>(QStringLiteral("repeatFrom"));
    QVERIFY(!from->isEnabled());
    enable->trigger();
    QVERIFY(from->isEnabled());
    m_window->findChild<QSpinBox *>(QStringLiteral("repeatCount"))->setValue(2);

    // At every stop: whether the controls were still live and repetition still on.
    QList<QPair<bool, bool>> stops;
    QObject::connect(player(), &VeVU::AVPlayer::stopped, this, [&] {
        stops.append({timeSlider()->isEnabled(), enable->isChecked()});
    });
    m_window->play(m_clip);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), kWaitMs);
    // Loop over the first second only.
    m_window->findChild<QTimeEdit *>(QStringLiteral("repeatTo"))->setTime(QTime(0, 0, 1));
    QCOMPARE(player()->stopPosition(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(stops.size(), 3, 3 * kWaitMs);
    QCOMPARE(stops.at(0), qMakePair(true, true));
    QCOMPARE(stops.at(1), qMakePair(true, true));
    QCOMPARE(stops.at(2), qMakePair(false, false));
    QVERIFY(!from->isEnabled());
    QCOMPARE(player()->repeat(), 0);
}

void tst_MainWindow::wheelZoomsAndCtrlDragPans()
{
    startWindow();
    startPlaying(m_clip);
    player()->pause(true);
    QTRY_VERIFY_WITH_TIMEOUT(renderer()->videoFrameSize() == QSize(320, 240), kWaitMs);
    QWidget *video = renderer()->widget();
    const QPointF centre = video->mapTo(m_window.get(), video->rect().center());
    const QPointF framePoint = renderer()->mapToFrame(video->rect().center());
    auto wheel = [&](QPoint pixelDelta, QPoint angleDelta) {
        QWheelEvent event(centre, m_window->mapToGlobal(centre.toPoint()), pixelDelta, angleDelta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_window.get(), &event);
    };
    // The zoom is one value for the process: start from the whole frame.
    for (int i = 0; i < 20; ++i)
        wheel(QPoint(), QPoint(0, -120));

    const qreal notch = 1.0 + 15 * 3.14 / 180;
    struct Step {
        QPoint pixelDelta;
        QPoint angleDelta;
        qreal zoom;
    };
    const Step steps[] = {{{}, {0, 120}, notch},
                          {{}, {0, 120}, notch * notch},
                          {{0, 50}, {0, 120}, notch * notch * 1.5},
                          {{}, {0, -120}, notch * notch * 1.5 * (2 - notch)},
                          {{0, -90}, {}, 1.0}};
    for (const Step &step : steps) {
        wheel(step.pixelDelta, step.angleDelta);
        const QRectF roi = renderer()->regionOfInterest();
        QVERIFY2(qAbs(roi.width() - 320 / step.zoom) < 0.01,
                 qPrintable(QString::number(roi.width())));
        QVERIFY(qAbs(roi.height() - 240 / step.zoom) < 0.01);
        QVERIFY(qAbs(roi.left() - (framePoint.x() - framePoint.x() / step.zoom)) < 0.01);
        QVERIFY(qAbs(roi.top() - (framePoint.y() - framePoint.y() / step.zoom)) < 0.01);
    }

    // Zoom in once, then drag with Ctrl held: the region keeps its size and moves.
    wheel(QPoint(), QPoint(0, 120));
    const QSizeF zoomed = renderer()->regionOfInterest().size();
    QTest::keyPress(m_window.get(), Qt::Key_Control, Qt::ControlModifier);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100),
                      QPointF(150, 130), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(m_window.get(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 110), QPointF(120, 110), QPointF(170, 140),
                     Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(m_window.get(), &move);
    QCOMPARE(renderer()->regionOfInterest(), QRectF(QPointF(150 - 120, 130 - 110), zoomed));

    // Without Ctrl a drag leaves the region alone.
    QTest::keyRelease(m_window.get(), Qt::Key_Control, Qt::NoModifier);
    QMouseEvent plainMove(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), QPointF(60, 40),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &plainMove);
    QCOMPARE(renderer()->regionOfInterest(), QRectF(QPointF(30, 20), zoomed));
}

void tst_MainWindow::seekPreviewAppearsAboveTheSlider()
{
    Config::instance().setPreviewEnabled(true).setPreviewWidth(160).setPreviewHeight(90);
    startWindow();
    startPlaying(m_clip);
    Slider *slider = timeSlider();
    emit slider->onHover(40, 1000);

    VeVU::VideoPreviewWidget *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = qobject_cast<VeVU::VideoPreviewWidget *>(w))
            preview = p;
    }
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->file(), m_clip);
    QCOMPARE(preview->timestamp(), 1000);
    QCOMPARE(preview->size(), QSize(160, 90));
    const QPoint anchor = m_window->mapToGlobal(QPoint(slider->x() + 40, slider->y()));
    QCOMPARE(preview->pos(), QPoint(anchor.x() - 80, anchor.y() - 90));
    QTRY_VERIFY_WITH_TIMEOUT(!preview->image().isNull(), kWaitMs);

    QPointer<VeVU::VideoPreviewWidget> gone(preview);
    emit slider->onLeave();
    QVERIFY(gone.isNull());
}

void tst_MainWindow::captureKeyWritesIntoTheCaptureDir()
{
    QTemporaryDir captures;
    QVERIFY(captures.isValid());
    startWindow();
    // Changed after the player exists: the capture follows the store's signals.
    Config::instance().setCaptureDir(captures.path()).setCaptureFormat(QStringLiteral("jpg"));
    startPlaying(m_clip);
    player()->pause(true);
    QTest::keyClick(renderer()->widget(), Qt::Key_C);
    QDir dir(captures.path());
    QTRY_VERIFY_WITH_TIMEOUT(!dir.entryList({QStringLiteral("*.jpg")}, QDir::Files).isEmpty(),
                             kWaitMs);
    const QString shot = dir.filePath(dir.entryList({QStringLiteral("*.jpg")}).first());
    QTRY_VERIFY_WITH_TIMEOUT(!QImage(shot).isNull(), kWaitMs);
    QCOMPARE(QImage(shot).size(), QSize(320, 240));
}

// Keys typed into the window go to its focus widget; the shortcuts act only on the video's.
void tst_MainWindow::keysTypedIntoTheWindowReachTheVideo()
{
    startWindow();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    startPlaying(m_clip);
    QCOMPARE(QApplication::focusWidget(), renderer()->widget());
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPaused(), kWaitMs);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!player()->isPaused(), kWaitMs);
}

void tst_MainWindow::osdTextIsDrawnOverTheVideo()
{
    startWindow();
    startPlaying(m_clip);
    player()->pause(true);
    QWidget *video = renderer()->widget();
    auto grab = [video] { return video->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    auto countWhite = [](const QImage &image) {
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                white += isWhite(image.pixel(x, y));
        return white;
    };
    QTRY_VERIFY_WITH_TIMEOUT(isBlue(grab().pixel(video->width() / 2, 5)), kWaitMs);
    QCOMPARE(countWhite(grab()), 0);

    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showNextOSD"));
    video->update();
    QTRY_VERIFY_WITH_TIMEOUT(countWhite(grab()) > 20, kWaitMs);
    const QImage shown = grab();
    QVERIFY(isBlue(shown.pixel(5, shown.height() / 2)));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
