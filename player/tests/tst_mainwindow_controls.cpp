/*
 * Drives the player's main window from inside the test process and checks what the user would see:
 * checked menu entries, the renderer's region of the frame, grabbed pixels and saved pictures.
 * Each test starts its window through the shared base class, most then play the same clip, and
 * input arrives as triggered actions, synthetic events or directly emitted signals. Effects that
 * come later from playback or decoding are polled with a time limit, while those the window must
 * apply at once are compared without waiting. Settings live in a store shared by the process, so a
 * value set by one test is still there for the next.
 */
#include "MainWindowTestCase.h"

#include "Config.h"
#include "OSDFilter.h"

#include <VeVU/AudioOutput.h>
#include <VeVU/VideoPreviewWidget.h>

#include <QDir>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

// Bounds instead of an exact colour, because a decoded frame seldom holds pure values: (0, 0, 254)
// passes, while cyan (0, 255, 255) fails on its green.
bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

// All three channels must be bright, so the blue picture never counts as white, nor do the darker
// blended pixels at the edges of drawn letters.
bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

} // namespace

// The main window's controls and picture: the options menu's choices, the renderer menu, the
// A-B repeat, zoom and pan, the seek preview, keys, captures and the on-screen display.
class tst_MainWindowControls : public MainWindowTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void menusKeepOneEntryChecked();
    void unavailableRendererKeepsTheCurrentOne();
    void repeatResetsControlsAfterTheLastLoop();
    void wheelZoomsAndCtrlDragPans();
    void seekPreviewAppearsAboveTheSlider();
    void captureKeyWritesIntoTheCaptureDir_data();
    void captureKeyWritesIntoTheCaptureDir();
    void keysTypedIntoTheWindowReachTheVideo();
    void osdTextIsDrawnOverTheVideo();
};

// Triggering a checkable action normally toggles it, so choosing the entry that is already checked
// could leave a menu with none. Each of the four menus is therefore also asked for its current
// entry again, and the full list of checked texts is compared so that a second checked entry would
// show too.
void tst_MainWindowControls::menusKeepOneEntryChecked()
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
    // QCOMPARE compares floating-point values with a small relative tolerance, so the ratio need
    // not match to the last bit.
    QCOMPARE(renderer()->outAspectRatio(), 4.0 / 3.0);
    findEntry(aspect, QStringLiteral("Window"))->trigger();
    QCOMPARE(checkedEntries(aspect), QStringList{QStringLiteral("Window")});
    QCOMPARE(renderer()->outAspectRatioMode(), VeVU::VideoOutput::RendererAspectRatio);

    // The media's two audio streams follow the "External" entry.
    QMenu *tracks = subMenu(m_window.get(), QStringLiteral("Audio track"));
    QStringList texts;
    for (QAction *action : tracks->actions())
        texts.append(action->text());
    // The whole list is compared in order, which also catches a duplicate left behind when the
    // menu is filled again for new media.
    QCOMPARE(texts,
             (QStringList{QStringLiteral("External"), QStringLiteral("0"), QStringLiteral("1")}));
    QCOMPARE(checkedEntries(tracks), QStringList{QStringLiteral("0")});
    findEntry(tracks, QStringLiteral("0"))->trigger();
    QCOMPARE(checkedEntries(tracks), QStringList{QStringLiteral("0")});
    findEntry(tracks, QStringLiteral("1"))->trigger();
    QCOMPARE(checkedEntries(tracks), QStringList{QStringLiteral("1")});
    // The check mark must move at once, but the player may change streams later, so its stream
    // number is polled.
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
    // The pointer is kept instead of the id: a newly created renderer of the same kind would have
    // the same id and hide an unwanted replacement.
    VeVU::VideoRenderer *before = renderer();
    findEntry(renderers, current)->trigger();
    QCOMPARE(checkedEntries(renderers), QStringList{current});
    QCOMPARE(renderer(), before);
    // These two renderers must not be offered in this menu at all, so the lookup by their library
    // names has to come back empty.
    for (VeVU::VideoRendererId hidden :
         {VeVU::VideoRendererId_OpenGLWindow, VeVU::VideoRendererId_GraphicsItem})
        QVERIFY(!findEntry(renderers, QString::fromLatin1(VeVU::VideoRenderer::name(hidden))));
}

void tst_MainWindowControls::unavailableRendererKeepsTheCurrentOne()
{
    startWindow();
    VeVU::VideoRenderer *before = renderer();
    // Without this check a window lacking a renderer would have nothing to keep, and comparing
    // null with null further down would prove nothing.
    QVERIFY(before);
    QMenu *renderers = subMenu(m_window.get(), QStringLiteral("Renderer"));
    // Has to exist before the trigger, because the message box comes up during it. The recorded
    // titles and texts are read straight after trigger() returns, with no further wait.
    MessageBoxWatcher closer;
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

// A repeat count of 2 means the first pass plus two more, hence three stops. After the first two
// the controls must stay live, since another pass follows; only the third may disable them and
// switch repetition off.
void tst_MainWindowControls::repeatResetsControlsAfterTheLastLoop()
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
    // The state is sampled inside the signal itself. Polling from the test could come too late,
    // when the next pass has already started.
    QObject::connect(player(), &VeVU::AVPlayer::stopped, this, [&] {
        stops.append({timeSlider()->isEnabled(), enable->isChecked()});
    });
    m_window->play(m_clip);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), kWaitMs);
    // Loop over the first second only.
    m_window->findChild<QTimeEdit *>(QStringLiteral("repeatTo"))->setTime(QTime(0, 0, 1));
    // One second in the time edit must reach the player as 1000 ms immediately; this comparison
    // does not wait.
    QCOMPARE(player()->stopPosition(), 1000);
    // Three passes have to finish, so the limit is three times the usual one.
    QTRY_COMPARE_WITH_TIMEOUT(stops.size(), 3, 3 * kWaitMs);
    QCOMPARE(stops.at(0), qMakePair(true, true));
    QCOMPARE(stops.at(1), qMakePair(true, true));
    QCOMPARE(stops.at(2), qMakePair(false, false));
    QVERIFY(!from->isEnabled());
    QCOMPARE(player()->repeat(), 0);
}

// Checks zooming and panning through the region of the 320x240 frame that is shown: a larger zoom
// means a smaller region. The frame point under the pointer must stay where it is, both while the
// wheel zooms and while the picture is dragged.
void tst_MainWindowControls::wheelZoomsAndCtrlDragPans()
{
    startWindow();
    startPlaying(m_clip);
    player()->pause(true);
    // The expected regions below are worked out from 320 and 240, so the renderer must know the
    // real frame size first.
    QTRY_VERIFY_WITH_TIMEOUT(renderer()->videoFrameSize() == QSize(320, 240), kWaitMs);
    QWidget *video = renderer()->widget();
    // Events are sent to the window, so the video's centre is converted to window coordinates. The
    // matching frame point is asked for in the video widget's own coordinates.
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

    // Qt gives wheel angles in eighths of a degree, so 120 is 15 degrees. Converted to radians
    // with 3.14 that is 0.2617, a factor of about 1.2617 per notch.
    const qreal notch = 1.0 + 15 * 3.14 / 180;
    const qreal halfNotch = 1.0 + 7.5 * 3.14 / 180; // a fine wheel's step: not a whole degree
    struct Step {
        QPoint pixelDelta;
        QPoint angleDelta;
        qreal zoom;
    };
    // The zoom accumulates from row to row: about 1.262, 1.592, 2.388, 1.763, 1.994, then 1. In
    // the third row the pixel delta of 50 gives a factor of 1.5 and the angle beside it is
    // ignored. Zooming out uses 2 - notch, not 1 / notch, so one step in and one step out do not
    // cancel. The last row would fall below 1 and is held at the whole frame.
    const Step steps[] = {{{}, {0, 120}, notch},
                          {{}, {0, 120}, notch * notch},
                          {{0, 50}, {0, 120}, notch * notch * 1.5},
                          {{}, {0, -120}, notch * notch * 1.5 * (2 - notch)},
                          {{}, {0, 60}, notch * notch * 1.5 * (2 - notch) * halfNotch},
                          {{0, -90}, {}, 1.0}};
    for (const Step &step : steps) {
        wheel(step.pixelDelta, step.angleDelta);
        const QRectF roi = renderer()->regionOfInterest();
        QVERIFY2(qAbs(roi.width() - 320 / step.zoom) < 0.01,
                 qPrintable(QString::number(roi.width())));
        QVERIFY(qAbs(roi.height() - 240 / step.zoom) < 0.01);
        // The point under the pointer keeps its relative place in the region. For x = 160 at zoom
        // 1.2617 the region is 253.6 wide and starts at 160 - 126.8 = 33.2.
        QVERIFY(qAbs(roi.left() - (framePoint.x() - framePoint.x() / step.zoom)) < 0.01);
        QVERIFY(qAbs(roi.top() - (framePoint.y() - framePoint.y() / step.zoom)) < 0.01);
    }

    // Zoom in once, then drag with Ctrl held: the picture follows the mouse (the frame point
    // under the press stays under the pointer) and the region keeps its size.
    wheel(QPoint(), QPoint(0, 120));
    const QSizeF zoomed = renderer()->regionOfInterest().size();
    const QPoint offset = video->mapTo(m_window.get(), QPoint(0, 0));
    // As in real Qt events, a move names no button of its own but still reports the left one as
    // held, so a handler has to look at buttons() to recognise a drag.
    auto mouse = [&](QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, at, at, m_window->mapToGlobal(at.toPoint()),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(m_window.get(), &event);
    };
    // Must be read before the drag; afterwards the same widget position maps to another frame
    // point.
    const QPointF grabbed = renderer()->mapToFrame(QPointF(100, 100) - offset);
    mouse(QEvent::MouseButtonPress, QPointF(100, 100), Qt::ControlModifier);
    mouse(QEvent::MouseMove, QPointF(110, 104), Qt::ControlModifier);
    mouse(QEvent::MouseMove, QPointF(120, 110), Qt::ControlModifier);
    const QPointF underPointer = renderer()->mapToFrame(QPointF(120, 110) - offset);
    QVERIFY2(QLineF(grabbed, underPointer).length() < 0.5,
             qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                            .arg(grabbed.x())
                            .arg(grabbed.y())
                            .arg(underPointer.x())
                            .arg(underPointer.y())));
    QCOMPARE(renderer()->regionOfInterest().size(), zoomed);
    const QRectF panned = renderer()->regionOfInterest();
    // At this zoom the left edge can be at most 320 - 253.6 = 66.4. Staying below both limits
    // shows that the region is not pushed against the right or bottom edge.
    QVERIFY(panned.left() < 320 - zoomed.width() && panned.top() < 240 - zoomed.height());

    // Dragged far past the frame's edge the region stops at it, still as large.
    mouse(QEvent::MouseMove, QPointF(900, 900), Qt::ControlModifier);
    // Dragging towards the lower right moves the region to the upper left, so it must stop at (0,
    // 0) and not shrink or leave the frame.
    QCOMPARE(renderer()->regionOfInterest(), QRectF(QPointF(0, 0), zoomed));

    // Without Ctrl a drag leaves the region alone.
    mouse(QEvent::MouseMove, QPointF(10, 10), Qt::NoModifier);
    QCOMPARE(renderer()->regionOfInterest(), QRectF(QPointF(0, 0), zoomed));
}

void tst_MainWindowControls::seekPreviewAppearsAboveTheSlider()
{
    Config::instance().setPreviewEnabled(true).setPreviewWidth(160).setPreviewHeight(90);
    startWindow();
    startPlaying(m_clip);
    Slider *slider = timeSlider();
    // Emitting the signal stands in for a real pointer: 40 is the x position on the slider and
    // 1000 the time in milliseconds.
    emit slider->onHover(40, 1000);

    VeVU::VideoPreviewWidget *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = qobject_cast<VeVU::VideoPreviewWidget *>(w))
            preview = p;
    }
    if (!preview)
        QFAIL("no preview window");
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->file(), m_clip);
    QCOMPARE(preview->timestamp(), 1000);
    QCOMPARE(preview->size(), QSize(160, 90));
    const QPoint anchor = m_window->mapToGlobal(QPoint(slider->x() + 40, slider->y()));
    // The preview is centred on the hovered x and rests on the slider's top edge: half of 160 to
    // the left and the full 90 up.
    QCOMPARE(preview->pos(), QPoint(anchor.x() - 80, anchor.y() - 90));
    QTRY_VERIFY_WITH_TIMEOUT(!preview->image().isNull(), kWaitMs);

    // A QPointer turns null when its object is deleted. It is checked with no event loop in
    // between, so hiding the preview or deleting it later would not be enough.
    QPointer<VeVU::VideoPreviewWidget> gone(preview);
    emit slider->onLeave();
    QVERIFY(gone.isNull());
}

void tst_MainWindowControls::captureKeyWritesIntoTheCaptureDir_data()
{
    // A message containing %1 means that a file is expected and the text must match in full.
    // Without it the capture must fail, and the text is compared as a prefix.
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("dirBlocked"); // the folder's place is a file
    QTest::addColumn<QString>("message"); // on the picture; %1 the saved file's name
    QTest::newRow("saved") << "jpg" << false << "Saved %1";
    QTest::newRow("folder cannot be made") << "png" << true << "The directory of '";
    QTest::newRow("unknown format")
        << "nosuch" << false << "The image format 'nosuch' cannot be written";
}

void tst_MainWindowControls::captureKeyWritesIntoTheCaptureDir()
{
    QFETCH(QString, format);
    QFETCH(bool, dirBlocked);
    QFETCH(QString, message);
    QTemporaryDir captures;
    QVERIFY(captures.isValid());
    QString dir = captures.path();
    if (dirBlocked) {
        // A directory cannot be made beneath a regular file, whatever the user's permissions. The
        // file itself has no extension, so the listing of captures further down does not count it.
        QFile blocker(captures.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        dir = blocker.fileName() + QStringLiteral("/shots");
    }
    startWindow();
    // Changed after the player exists: the capture follows the store's signals.
    Config::instance().setCaptureDir(dir).setCaptureFormat(format);
    startPlaying(m_clip);
    player()->pause(true);
    QWidget *video = renderer()->widget();
    const QRect corner(0, 0, video->width(), 40);
    // Gives the paused picture time to settle. A frame arriving after the first grab would change
    // the strip even if no message were drawn.
    QTest::qWait(200);
    const QImage before = video->grab().toImage().copy(corner);
    QTest::keyClick(video, Qt::Key_C);

    auto *osd = m_window->findChild<OSDFilter *>();
    QVERIFY(osd);
    QTRY_VERIFY_WITH_TIMEOUT(!osd->message().isEmpty(), kWaitMs);
    const QStringList shots = QDir(captures.path()).entryList({"*." + format}, QDir::Files);
    if (message.contains(QLatin1String("%1"))) {
        QCOMPARE(shots.size(), 1);
        QCOMPARE(osd->message(), message.arg(shots.first()));
        // The message may appear before the file is complete, so loading is retried until it gives
        // an image. Its size must be that of the frame, not of the widget.
        QTRY_VERIFY_WITH_TIMEOUT(!QImage(QDir(dir).filePath(shots.first())).isNull(), kWaitMs);
        QCOMPARE(QImage(QDir(dir).filePath(shots.first())).size(), QSize(320, 240));
    } else {
        QVERIFY(shots.isEmpty());
        QVERIFY2(osd->message().startsWith(message), qPrintable(osd->message()));
    }
    // The message is on the paused picture, not only in the filter.
    QTRY_VERIFY(video->grab().toImage().copy(corner) != before);
    // Puts the format back, because "jpg" or "nosuch" would otherwise carry over to later tests in
    // this process.
    Config::instance().setCaptureFormat(QStringLiteral("png"));
}

// Keys typed into the window go to its focus widget; the shortcuts act only on the video's.
void tst_MainWindowControls::keysTypedIntoTheWindowReachTheVideo()
{
    startWindow();
    m_window->activateWindow();
    // An inactive window has no focus widget in the application, and the keys would have nowhere
    // to go.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    startPlaying(m_clip);
    QCOMPARE(QApplication::focusWidget(), renderer()->widget());
    // Sent to the native window handle so that Qt itself picks the receiver. A click sent to the
    // video widget would skip the routing under test.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPaused(), kWaitMs);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!player()->isPaused(), kWaitMs);
}

void tst_MainWindowControls::osdTextIsDrawnOverTheVideo()
{
    startWindow();
    startPlaying(m_clip);
    player()->pause(true);
    QWidget *video = renderer()->widget();
    if (!video)
        QFAIL("the renderer has no widget");
    auto grab = [video] { return video->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    auto countWhite = [](const QImage &image) {
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                white += isWhite(image.pixel(x, y));
        return white;
    };
    // Waits for the blue frame to be on the widget before counting, so the zero white pixels that
    // follow are a real baseline and not an empty picture.
    QTRY_VERIFY_WITH_TIMEOUT(isBlue(grab().pixel(video->width() / 2, 5)), kWaitMs);
    QCOMPARE(countWhite(grab()), 0);

    // Called by name through the meta-object system; the result is false if no such invokable
    // method exists.
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showNextOSD"));
    // Playback is paused, so no new frame would cause a repaint; the widget has to be asked for
    // one.
    video->update();
    QTRY_VERIFY_WITH_TIMEOUT(countWhite(grab()) > 20, kWaitMs);
    const QImage shown = grab();
    // A point away from the text must still be blue, which shows that the text lies over the
    // picture and does not replace it.
    QVERIFY(isBlue(shown.pixel(5, shown.height() / 2)));
}

QTEST_MAIN(tst_MainWindowControls)
#include "tst_mainwindow_controls.moc"
