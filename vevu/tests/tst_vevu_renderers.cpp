/*
 * Checks the video renderers by playing real clips and reading back the pixels they show. Most
 * picture tests go through start(), which builds a fresh player and renderer in m_player and
 * m_renderer and pauses on a chosen millisecond; the test then changes one setting, and
 * waitForColour() polls grab() until the expected colour appears or time runs out. The _data
 * functions choose the renderers by platform, so the OpenGL rows vanish on the offscreen one.
 * initTestCase() must run first, because it encodes the four-colour clip that the geometry and
 * shader tests need. The preview tests at the end use a VideoPreviewWidget of their own and none
 * of the shared members.
 */
#include "TestMedia.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/DynamicShaderObject.h>
#include <VeVU/GLSLFilter.h>
#include <VeVU/OpenGLVideo.h>
#include <VeVU/VideoFilter.h>
#include <VeVU/VideoPreviewWidget.h>
#include <VeVU/VideoRenderer.h>

#include <QApplication>
#include <QOpenGLWidget>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace VeVU;

namespace {

// Allowed difference per channel, out of 255. The closest colours that a test has to tell apart,
// blue and brightened blue (128, 128, 255), lie 128 apart, so one pixel cannot pass for both.
constexpr int kTolerance = 40;

// Each channel is judged alone and alpha is ignored: (220, 30, 10) passes for red with differences
// of 35, 30 and 10, while (210, 0, 0) fails because red is off by 45.
bool near(QRgb a, QColor b)
{
    return qAbs(qRed(a) - b.red()) <= kTolerance && qAbs(qGreen(a) - b.green()) <= kTolerance
           && qAbs(qBlue(a) - b.blue()) <= kTolerance;
}

// Turns the pixel that was really found into text for the QVERIFY2 messages, as a bare failed
// comparison would not show it.
QString describe(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Draws a filled white box over the left half of the frame and a line of text at the right.
class BoxFilter : public VideoFilter
{
public:
    using VideoFilter::VideoFilter;
    // Number of process() runs; the filter test uses it to prove that the white pixels came from
    // this filter.
    int calls = 0;

protected:
    // Draws through the context alone, so neither argument is needed. In a 160 x 120 area the box
    // spans x 0 to 80, and the text is 40 pixels high, pushed into the bottom right corner. The
    // upper right part thus stays free of drawing, which the test relies on.
    void process(Statistics *, VideoFrame *) override
    {
        ++calls;
        VideoFilterContext *c = context();
        c->brush = QBrush(Qt::white);
        c->pen = QPen(Qt::white);
        const QRect area = c->rect;
        c->drawRect(QRectF(area.left(), area.top(), area.width() / 2.0, area.height()));
        c->font.setPixelSize(area.height() / 3);
        c->drawPlainText(QRectF(area.center().x(), area.top(), area.width() / 2.0, area.height()),
                         Qt::AlignRight | Qt::AlignBottom, QStringLiteral("WWW"));
    }
};

// What the renderer shows: a QOpenGLWidget's frame buffer, the screen under a renderer that
// draws straight into its native window, the widget's own painting for the others.
QImage grabOf(VideoRenderer *renderer)
{
    // The order of the cases matters: a QOpenGLWidget is read from its frame buffer whatever its
    // attributes are, and only then does WA_PaintOnScreen decide between the screen and the
    // widget's own painting. The screen case sees whatever is on the display at that place, so the
    // window has to be exposed.
    QWidget *widget = renderer->widget();
    QImage image;
    if (auto *gl = qobject_cast<QOpenGLWidget *>(widget))
        image = gl->grabFramebuffer();
    else if (widget->testAttribute(Qt::WA_PaintOnScreen))
        image = widget->screen()->grabWindow(widget->winId()).toImage();
    else
        image = widget->grab().toImage();
    // One common format without alpha, so that pixel() values from the three sources compare
    // alike.
    return image.convertToFormat(QImage::Format_RGB32);
}

// Counts near-white pixels. qGray weighs the channels, so pure blue gives 39, red 87 and lime 127,
// all far below 200, while white gives 255. The area must lie inside the image, because pixel()
// has no defined result outside it.
int countBright(const QImage &image, const QRect &area)
{
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops: QRect(0, 0, 80, 120) visits exactly 80 * 120 pixels.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > 200)
                ++count;
    return count;
}

} // namespace

// Test object whose player and renderer live on between test functions; start() replaces both, so
// a test that uses it does not depend on what the one before left behind.
class TestVeVURenderers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void registryKnowsEveryId();
    void capabilitiesFollowHowTheRendererDraws_data();
    void capabilitiesFollowHowTheRendererDraws();
    void showsTheColourOfTheCurrentSecond_data();
    void showsTheColourOfTheCurrentSecond();
    void filtersDrawOverTheFrame_data();
    void filtersDrawOverTheFrame();
    void aspectModesChangeThePictureBox_data();
    void aspectModesChangeThePictureBox();
    void orientationTurnsThePicture_data();
    void orientationTurnsThePicture();
    void regionOfInterestZooms_data();
    void regionOfInterestZooms();
    void regionOfInterestOnATurnedPicture_data();
    void regionOfInterestOnATurnedPicture();
    void brightnessChangesPixels_data();
    void brightnessChangesPixels();
    void userShadersMirrorAndNegate_data();
    void userShadersMirrorAndNegate();
    void switchingRenderersKeepsPlaying();
    void playbackStartedBeforeShowAppearsWhenShown_data();
    void playbackStartedBeforeShowAppearsWhenShown();
    void glContextFollowsTheWidget_data();
    void glContextFollowsTheWidget();
    void frameShownWhilePlayingOnly_data();
    void frameShownWhilePlayingOnly();
    void previewShowsTheRequestedSecond_data();
    void previewShowsTheRequestedSecond();
    void previewKeepsOnlyTheNewestRequest();
    void previewReportsErrors();

private:
    bool openGLAvailable() const;
    // The renderers that run on this platform, and the OpenGL ones among them.
    QList<VideoRendererId> availableIds() const;
    QList<VideoRendererId> openGLIds() const;
    void addRendererColumn(const QList<VideoRendererId> &ids);
    // A shown renderer of `id` with a player paused on `file` at `ms`.
    bool start(VideoRendererId id, const QString &file, qint64 ms, QSize size = QSize(160, 120));
    QImage grab() const;
    // Waits until the pixel at `point` shows `colour`; the last grab is kept in m_lastGrab.
    bool waitForColour(const QPoint &point, const QColor &colour);

    // Holds the generated clip and removes it from disk when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_quadrants; // red top left, lime top right, blue bottom left, white bottom right
    std::unique_ptr<AVPlayer> m_player;
    // Declared after m_player and therefore destroyed before it, the same order in which start()
    // lets the old pair go.
    std::unique_ptr<VideoRenderer> m_renderer;
    // Written by waitForColour() and by the filter test's own wait. After a timeout it still holds
    // the last picture tried, which the failure messages and follow-up checks read without
    // grabbing again.
    QImage m_lastGrab;
};

// Decides by platform name alone: "offscreen" counts as having no OpenGL, any other platform as
// having it. No context is created to find out.
bool TestVeVURenderers::openGLAvailable() const
{
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

// Qt Test runs this before the other test functions, and a failure here stops the whole run. Four
// 80 x 60 colour sources are stacked two by two into a 160 x 120 clip of two seconds. The yuv444p
// format keeps colour at full resolution and qp 0 avoids coding loss, so the edges at x 80 and y
// 60 stay sharp enough to sample right beside them.
void TestVeVURenderers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_quadrants = m_dir.filePath(QStringLiteral("quadrants.mp4"));
    // The encoder is looked up on the search path, so the tests need an ffmpeg with libx264
    // installed.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"),
                  QStringLiteral("-loglevel"),
                  QStringLiteral("error"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("color=c=red:s=80x60:r=25:d=2"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("color=c=lime:s=80x60:r=25:d=2"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("color=c=blue:s=80x60:r=25:d=2"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("color=c=white:s=80x60:r=25:d=2"),
                  QStringLiteral("-filter_complex"),
                  QStringLiteral("xstack=inputs=4:layout=0_0|w0_0|0_h0|w0_h0,format=yuv444p"),
                  QStringLiteral("-c:v"),
                  QStringLiteral("libx264"),
                  QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"),
                  QStringLiteral("-qp"),
                  QStringLiteral("0"),
                  m_quadrants});
    // Also false when the program could not be started, so a missing ffmpeg fails here and not in
    // a later test.
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);
}

// The ids behind the OpenGL rows. VideoRendererId_GLWidget is not among them, so that one is
// covered by the registry and capability tests but not by the pixel tests.
QList<VideoRendererId> TestVeVURenderers::openGLIds() const
{
    if (!openGLAvailable())
        return {};
    return {VideoRendererId_OpenGLWidget, VideoRendererId_GLWidget2};
}

// Has at least the Widget renderer on every platform, so the tests built on this list never end up
// without rows.
QList<VideoRendererId> TestVeVURenderers::availableIds() const
{
    return openGLIds() << VideoRendererId_Widget;
}

// With an empty list the column exists but has no rows. Qt Test then still calls the test function
// once, without data, which is why the OpenGL tests call QSKIP before their first QFETCH.
void TestVeVURenderers::addRendererColumn(const QList<VideoRendererId> &ids)
{
    QTest::addColumn<int>("id");
    for (VideoRendererId id : ids)
        QTest::newRow(VideoRenderer::name(id)) << id;
}

// False means that the renderer could not be created, used or shown, or that playing or seeking
// failed. The default size equals that of the quadrants clip, so unzoomed and unturned, one frame
// pixel is one widget pixel and the tests can use frame coordinates directly.
bool TestVeVURenderers::start(VideoRendererId id, const QString &file, qint64 ms, QSize size)
{
    // The old renderer goes first, while the player it was attached to still exists.
    m_renderer.reset();
    m_player.reset(TestMedia::quietPlayer(nullptr));
    m_renderer.reset(VideoRenderer::create(id));
    if (!m_renderer || !m_renderer->isAvailable())
        return false;
    QWidget *widget = m_renderer->widget();
    widget->resize(size);
    // The widget is on screen before the player gets the renderer. The opposite order is a case of
    // its own, in playbackStartedBeforeShowAppearsWhenShown().
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget))
        return false;
    // The player gets a plain pointer; m_renderer stays the owner and must outlive its use by the
    // player.
    m_player->setRenderer(m_renderer.get());
    return TestMedia::playAndWait(m_player.get(), file)
           && TestMedia::seekPaused(m_player.get(), ms);
}

QImage TestVeVURenderers::grab() const
{
    return grabOf(m_renderer.get());
}

// Succeeds at the first grab that matches, so it proves a change only if the expected colour
// differs from the one shown before. Tests therefore often wait for the old colour first, then
// change a setting and wait for the new one.
bool TestVeVURenderers::waitForColour(const QPoint &point, const QColor &colour)
{
    // qWaitFor handles events between the tries, which lets the renderer repaint while the test
    // waits.
    return QTest::qWaitFor(
        [&] {
            // The valid() check makes a picture that is still too small count as "not yet" instead
            // of reading outside it.
            m_lastGrab = grab();
            return m_lastGrab.valid(point) && near(m_lastGrab.pixel(point), colour);
        },
        TestMedia::kWaitMs);
}

void TestVeVURenderers::registryKnowsEveryId()
{
    // The ids the registry has to list, in any order; the comparison further down goes by count
    // and by set.
    const QList<VideoRendererId> expected = {
        VideoRendererId_Widget,       VideoRendererId_GLWidget,     VideoRendererId_GLWidget2,
        VideoRendererId_OpenGLWidget, VideoRendererId_OpenGLWindow, VideoRendererId_GraphicsItem,
        VideoRendererId_XV,           VideoRendererId_X11,          VideoRendererId_Direct2D,
        VideoRendererId_GDI};
    QList<VideoRendererId> seen;
    QSet<QByteArray> names;
    // Without an argument next() gives the first id, with one the id after it, and null after the
    // last.
    for (VideoRendererId *id = VideoRenderer::next(); id; id = VideoRenderer::next(id)) {
        // Stops a walk that runs in circles: the check passes for 0 to 10 ids seen and fails once
        // 11 are in the list. A single surplus id is left to the size comparison after the loop.
        QVERIFY(seen.size() <= expected.size()); // the iteration ends
        seen.append(*id);
        QVERIFY(VideoRenderer::name(*id));
        // Stored as QByteArray, so names are compared by their text and two ids with the same name
        // would make the set smaller.
        names.insert(VideoRenderer::name(*id));
    }
    QCOMPARE(seen.size(), expected.size());
    // Equal sizes together with equal sets also rule out an id that is listed twice.
    QCOMPARE(QSet<VideoRendererId>(seen.begin(), seen.end()),
             QSet<VideoRendererId>(expected.begin(), expected.end()));
    QCOMPARE(names.size(), expected.size());
    // An unknown id gives null from both calls rather than some default renderer.
    QVERIFY(!VideoRenderer::name(1234));
    QVERIFY(!VideoRenderer::create(1234));

    // Built here: the QPainter and OpenGL renderers everywhere, the engine's own X11 outputs on
    // an X11 display only (XVideo also needs an adaptor, which Xvfb has not).
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const QList<VideoRendererId> available = {VideoRendererId_Widget, VideoRendererId_GLWidget,
                                              VideoRendererId_GLWidget2,
                                              VideoRendererId_OpenGLWidget};
    const QList<VideoRendererId> nativeX11 = {VideoRendererId_X11, VideoRendererId_XV};
    for (VideoRendererId id : expected) {
        std::unique_ptr<VideoRenderer> renderer(VideoRenderer::create(id));
        // Six of the ten ids can be created. The other four are known by name, and create() must
        // return null for them, in agreement with isSupported().
        const bool built = available.contains(id) || nativeX11.contains(id);
        QCOMPARE(renderer != nullptr, built);
        QCOMPARE(VideoRenderer::isSupported(id), built);
        if (!renderer)
            continue;
        QCOMPARE(renderer->id(), id);
        QVERIFY(renderer->widget());
        // Created does not mean usable: the two X11 outputs can be made on any platform, yet X11
        // is expected to be available on xcb only, and XV is expected to be unavailable
        // throughout.
        const bool usable = available.contains(id) || (x11 && id == VideoRendererId_X11);
        QCOMPARE(renderer->isAvailable(), usable);
        // The problem text must be empty exactly when the renderer is available, so a caller can
        // rely on having a reason to show.
        QCOMPARE(renderer->availabilityProblem().isEmpty(), usable);
        QCOMPARE(renderer->opengl() != nullptr,
                 available.contains(id) && id != VideoRendererId_Widget);
    }
}

void TestVeVURenderers::capabilitiesFollowHowTheRendererDraws_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("widget");
    QTest::addColumn<int>("colour"); // VideoRenderer::ColourAdjustment
    QTest::addColumn<bool>("enginePaints");
    const int software = VideoRenderer::SoftwareColourAdjustment;
    const int shader = VideoRenderer::ShaderColourAdjustment;
    const int scaler = VideoRenderer::ScalerColourAdjustment;
    QTest::newRow("Widget") << VideoRendererId_Widget << true << software << false;
    QTest::newRow("GLWidget") << VideoRendererId_GLWidget << true << shader << false;
    QTest::newRow("GLWidget2") << VideoRendererId_GLWidget2 << true << shader << false;
    QTest::newRow("OpenGLWidget") << VideoRendererId_OpenGLWidget << true << shader << false;
    // Ids without a renderer, like this one, are checked for the widget column only; the test
    // returns before it reads the other two answers.
    QTest::newRow("OpenGLWindow") << VideoRendererId_OpenGLWindow << false << software << false;
    QTest::newRow("GraphicsItem") << VideoRendererId_GraphicsItem << false << software << false;
    QTest::newRow("XVideo") << VideoRendererId_XV << true << scaler << true;
    QTest::newRow("X11") << VideoRendererId_X11 << true << software << true;
    QTest::newRow("Direct2D") << VideoRendererId_Direct2D << true << software << false;
    QTest::newRow("GDI") << VideoRendererId_GDI << true << software << false;
}

// What a window asks a renderer instead of looking at its id.
void TestVeVURenderers::capabilitiesFollowHowTheRendererDraws()
{
    QFETCH(int, id);
    QFETCH(bool, widget);
    QFETCH(int, colour);
    QFETCH(bool, enginePaints);
    // Answered from the id alone, so it also holds for ids that cannot be created.
    QCOMPARE(VideoRenderer::isWidgetRenderer(id), widget);
    std::unique_ptr<VideoRenderer> renderer(VideoRenderer::create(id));
    QCOMPARE(renderer != nullptr, VideoRenderer::isSupported(id));
    if (!renderer)
        return; // known by name only: the id's own answers are all there is
    QCOMPARE(int(renderer->colourAdjustment()), colour);
    QCOMPARE(renderer->enginePaintsWindow(), enginePaints);
}

void TestVeVURenderers::showsTheColourOfTheCurrentSecond_data()
{
    addRendererColumn(availableIds());
}

void TestVeVURenderers::showsTheColourOfTheCurrentSecond()
{
    QFETCH(int, id);
    // The clip is red in its first second, green in the second and blue in the third. Seeking to
    // the middle of a second keeps the target half a second away from any colour change.
    QVERIFY(start(id, TestMedia::path("colours.mp4"), 500));
    const QPoint centre(80, 60);
    QVERIFY2(waitForColour(centre, Qt::red), qPrintable(describe(m_lastGrab.pixel(centre))));
    const QList<QPair<qint64, QColor>> seconds = {{1500, QColor(Qt::green)},
                                                  {2500, QColor(Qt::blue)}};
    for (const auto &second : seconds) {
        QVERIFY(TestMedia::seekPaused(m_player.get(), second.first));
        QVERIFY2(waitForColour(centre, second.second),
                 qPrintable(describe(m_lastGrab.pixel(centre))));
    }
}

void TestVeVURenderers::filtersDrawOverTheFrame_data()
{
    addRendererColumn(availableIds());
}

void TestVeVURenderers::filtersDrawOverTheFrame()
{
    QFETCH(int, id);
    QVERIFY(start(id, TestMedia::path("colours.mp4"), 2500));
    // The point lies inside the later box, so blue here and white after the installation show that
    // the filter made the difference.
    QVERIFY(waitForColour(QPoint(40, 20), Qt::blue));
    // Long after the engine's last picture: installing alone must bring the drawing.
    QTest::qWait(1500);
    BoxFilter filter;
    QVERIFY(filter.installTo(m_player.get()));
    QVERIFY(waitForColour(QPoint(40, 20), Qt::white));
    QVERIFY(filter.calls > 0);
    // The box covers the left half; the text puts bright pixels into the blue right half only
    // near the bottom edge. A renderer that draws on screen can be grabbed halfway through a
    // buffer swap, so the whole picture is waited for before it is judged.
    (void)QTest::qWaitFor(
        [&] {
            m_lastGrab = grab();
            // The box must fill x 0 to 79 completely, 9600 pixels. The right half is examined from
            // x 84 on, which leaves a few columns for the box's outline. Rows 0 to 39 must have no
            // bright pixel, and the text has to show up in rows 60 to 119.
            return countBright(m_lastGrab, QRect(0, 0, 80, 120)) == 80 * 120
                   && countBright(m_lastGrab, QRect(84, 0, 76, 40)) == 0
                   && countBright(m_lastGrab, QRect(84, 60, 76, 60)) > 100;
        },
        TestMedia::kWaitMs);
    // The result of the wait was dropped; the same three conditions are checked again on the same
    // picture, so that a failure names the one that did not hold.
    QCOMPARE(countBright(m_lastGrab, QRect(0, 0, 80, 120)), 80 * 120);
    QCOMPARE(countBright(m_lastGrab, QRect(84, 0, 76, 40)), 0);
    QVERIFY(countBright(m_lastGrab, QRect(84, 60, 76, 60)) > 100);
    QVERIFY(filter.uninstall());
    // Playback is still paused, so removing the filter must bring back the bare picture by itself.
    QVERIFY(waitForColour(QPoint(40, 20), Qt::blue));
}

void TestVeVURenderers::aspectModesChangeThePictureBox_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("ratio");
    // For the 4:3 clip at a height of 120: the whole 320 in window mode, 120 * 4 / 3 = 160 in
    // video mode, and 120 * 2 = 240 for the custom ratio.
    QTest::addColumn<int>("boxWidth"); // of the picture in a 320 x 120 widget, centred
    for (VideoRendererId id : availableIds()) {
        const QByteArray name = VideoRenderer::name(id);
        QTest::newRow(name + " window") << id << 0 << 0.0 << 320;
        QTest::newRow(name + " video") << id << 1 << 0.0 << 160;
        QTest::newRow(name + " custom 2:1") << id << 2 << 2.0 << 240;
    }
}

void TestVeVURenderers::aspectModesChangeThePictureBox()
{
    QFETCH(int, id);
    QFETCH(int, mode);
    QFETCH(double, ratio);
    QFETCH(int, boxWidth);
    QVERIFY(start(id, TestMedia::path("colours.mp4"), 500, QSize(320, 120)));
    m_renderer->setOutAspectRatio(ratio);
    // Set after the ratio, so the mode of the row is the last thing the renderer is told.
    m_renderer->setOutAspectRatioMode(static_cast<VideoOutput::OutAspectRatioMode>(mode));
    // Width of the black bar on each side: 0, 80 or 40 pixels for the three modes.
    const int left = (320 - boxWidth) / 2;
    QCOMPARE(m_renderer->videoRect().toRect(), QRect(left, 0, boxWidth, 120));
    // Samples four pixels inside each edge of the box. For a width of 240 these are x 44 and x
    // 275, since the last picture column is 279.
    QVERIFY(waitForColour(QPoint(left + 4, 60), Qt::red));
    QVERIFY(waitForColour(QPoint(left + boxWidth - 5, 60), Qt::red));
    // With no bars there is nothing black to look for, and left - 4 would fall outside the widget.
    // For a width of 240 the points are x 36 and x 283, mirror images of each other.
    if (left > 4) {
        QVERIFY(waitForColour(QPoint(left - 4, 60), Qt::black));
        QVERIFY(waitForColour(QPoint(320 - left + 3, 60), Qt::black));
    }
}

void TestVeVURenderers::orientationTurnsThePicture_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("degrees");
    // A clockwise quarter turn moves the bottom left quadrant to the top left and the top left one
    // to the top right, so 90 degrees reads blue, red. The other rows repeat that step.
    QTest::addColumn<QColor>("topLeft"); // of the turned picture
    QTest::addColumn<QColor>("topRight");
    for (VideoRendererId id : availableIds()) {
        const QByteArray name = VideoRenderer::name(id);
        QTest::newRow(name + " 90") << id << 90 << QColor(Qt::blue) << QColor(Qt::red);
        QTest::newRow(name + " 180") << id << 180 << QColor(Qt::white) << QColor(Qt::blue);
        QTest::newRow(name + " 270") << id << 270 << QColor(Qt::green) << QColor(Qt::white);
    }
}

// Clockwise quarter turns; the frame size and the picture box turn with the picture.
void TestVeVURenderers::orientationTurnsThePicture()
{
    QFETCH(int, id);
    QFETCH(int, degrees);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, topRight);
    QVERIFY(start(id, m_quadrants, 500));
    QVERIFY(waitForColour(QPoint(20, 20), Qt::red));
    m_renderer->setOrientation(degrees);
    const QSize turned = degrees == 180 ? QSize(160, 120) : QSize(120, 160);
    QCOMPARE(m_renderer->videoFrameSize(), turned);
    // A quarter turn makes the frame 120 x 160. Fitted into 120 rows it is scaled by 0.75 to a
    // width of 90, which leaves 35 pixels on either side.
    const int boxWidth = degrees == 180 ? 160 : 90;
    QCOMPARE(m_renderer->videoRect().toRect(), QRect((160 - boxWidth) / 2, 0, boxWidth, 120));
    // The middle of the upper two quadrants, given in turned frame coordinates. At 90 degrees,
    // frame point (30, 40) lands near widget point (57.5, 30) and (90, 40) near (102.5, 30).
    const QPoint left =
        m_renderer->mapFromFrame(QPointF(turned.width() / 4.0, turned.height() / 4.0)).toPoint();
    const QPoint right =
        m_renderer->mapFromFrame(QPointF(turned.width() * 0.75, turned.height() / 4.0)).toPoint();
    QVERIFY2(waitForColour(left, topLeft), qPrintable(describe(m_lastGrab.pixel(left))));
    QVERIFY2(waitForColour(right, topRight), qPrintable(describe(m_lastGrab.pixel(right))));
}

void TestVeVURenderers::regionOfInterestZooms_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QRectF>("roi");
    for (VideoRendererId id : availableIds()) {
        const QByteArray name = VideoRenderer::name(id);
        QTest::newRow(name + " centre") << id << QRectF(40, 30, 80, 60);
        QTest::newRow(name + " off centre") << id << QRectF(50, 40, 40, 30);
    }
}

// The corner where the four quadrants meet, frame pixel (80, 60), lands where mapFromFrame says
// and mapToFrame maps it back; around it the four colours keep their places.
void TestVeVURenderers::regionOfInterestZooms()
{
    QFETCH(int, id);
    QFETCH(QRectF, roi);
    QVERIFY(start(id, m_quadrants, 500));
    const QPoint corner = m_renderer->mapFromFrame(QPointF(80, 60)).toPoint();
    QCOMPARE(corner, QPoint(80, 60)); // unzoomed, the frame fills the widget
    m_renderer->setRegionOfInterest(roi);
    QCOMPARE(m_renderer->realROI(), roi);
    const QPointF moved = m_renderer->mapFromFrame(QPointF(80, 60));
    // Both regions are 4:3 like the widget, so one factor serves both axes. The centre row has
    // scale 2 and leaves the corner at (80, 60); the other has scale 4 and moves it to ((80 - 50)
    // * 4, (60 - 40) * 4) = (120, 80).
    const double scale = 160 / roi.width();
    QCOMPARE(moved.toPoint(),
             QPointF((80 - roi.left()) * scale, (60 - roi.top()) * scale).toPoint());
    QCOMPARE(m_renderer->mapToFrame(moved).toPoint(), QPoint(80, 60));
    const QPoint at = moved.toPoint();
    // Distance from the corner in widget pixels. At scale 4 this is only 1.5 frame pixels, so the
    // clip needs its full colour resolution for the four samples to stay pure.
    const int d = 6;
    QVERIFY(waitForColour(at + QPoint(-d, -d), Qt::red));
    QVERIFY2(waitForColour(at + QPoint(d, -d), Qt::green),
             qPrintable(describe(m_lastGrab.pixel(at + QPoint(d, -d)))));
    QVERIFY(waitForColour(at + QPoint(-d, d), Qt::blue));
    QVERIFY(waitForColour(at + QPoint(d, d), Qt::white));
    // Half-way across the zoomed red quadrant lies where the frame's (40, 30) maps to.
    const QPoint quarter = m_renderer->mapFromFrame(QPointF(40, 30)).toPoint();
    // In the centre row (40, 30) maps to (0, 0) and is checked in the picture grabbed last. In the
    // other row it maps to (-40, -40), outside the widget, and the check is left out.
    if (QRect(0, 0, 160, 120).contains(quarter))
        QVERIFY(near(m_lastGrab.pixel(quarter), Qt::red));
    // A region beside the frame shows the whole frame again.
    m_renderer->setRegionOfInterest(QRectF(500, 500, 10, 10));
    QCOMPARE(m_renderer->videoRect().toRect(), QRect(0, 0, 160, 120));
    QVERIFY(waitForColour(QPoint(20, 20), Qt::red));
    QVERIFY(waitForColour(QPoint(140, 100), Qt::white));
}

void TestVeVURenderers::regionOfInterestOnATurnedPicture_data()
{
    QTest::addColumn<int>("id");
    for (VideoRendererId id : availableIds()) {
        QTest::newRow(VideoRenderer::name(id)) << id;
    }
}

// Turned a quarter clockwise the quadrants read blue, red / white, lime; the region is given in
// the turned frame (120 x 160), whose quadrants meet at (60, 80).
void TestVeVURenderers::regionOfInterestOnATurnedPicture()
{
    QFETCH(int, id);
    QVERIFY(start(id, m_quadrants, 500));
    m_renderer->setOrientation(90);
    // Still the middle of the widget, (80, 60): 35 + 60 * 0.75 across and 80 * 0.75 down. The
    // comparison below makes sure that the region moves it at all.
    const QPointF before = m_renderer->mapFromFrame(QPointF(60, 80));
    m_renderer->setRegionOfInterest(QRectF(40, 50, 40, 40));
    const QPoint at = m_renderer->mapFromFrame(QPointF(60, 80)).toPoint();
    QVERIFY(at != before.toPoint());
    QCOMPARE(at, QPoint(80, 60 + 10 * 3)); // 40 x 40 frame pixels fill 120 rows around (60, 70)
    QCOMPARE(m_renderer->mapToFrame(at).toPoint(), QPoint(60, 80));
    // Two frame pixels at the scale of 3 that this region has.
    const int d = 6;
    QVERIFY(waitForColour(at + QPoint(-d, -d), Qt::blue));
    QVERIFY(waitForColour(at + QPoint(d, -d), Qt::red));
    QVERIFY(waitForColour(at + QPoint(-d, d), Qt::white));
    QVERIFY(waitForColour(at + QPoint(d, d), Qt::green));
}

void TestVeVURenderers::brightnessChangesPixels_data()
{
    addRendererColumn(openGLIds());
}

void TestVeVURenderers::brightnessChangesPixels()
{
    // Must stay ahead of QFETCH: without OpenGL there is no data row to fetch from.
    if (!openGLAvailable())
        QSKIP("the software output has no colour adjustment");
    QFETCH(int, id);
    QVERIFY(start(id, TestMedia::path("colours.mp4"), 2500));
    // A software renderer has to refuse the adjustment by returning false, so that a caller can
    // tell. The temporary one is gone at the end of the statement.
    QVERIFY(!std::unique_ptr<VideoRenderer>(VideoRenderer::create(VideoRendererId_Widget))
                 ->setBrightness(0.5));
    QVERIFY(waitForColour(QPoint(80, 60), Qt::blue));
    QVERIFY(m_renderer->setBrightness(0.5));
    // 0.5 lifts each channel by half the full range: red and green go from 0 to about 128, and
    // blue is already at its limit of 255. The picture is paused, so the setter itself must cause
    // the repaint.
    QVERIFY(waitForColour(QPoint(80, 60), QColor(128, 128, 255)));
    QVERIFY(m_renderer->setBrightness(0));
    QVERIFY(waitForColour(QPoint(80, 60), Qt::blue));
}

void TestVeVURenderers::userShadersMirrorAndNegate_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<bool>("negate");
    QTest::addColumn<bool>("intermediate");
    // Mirrored, the top left shows the lime of the top right; negated, red (255, 0, 0) becomes
    // cyan (0, 255, 255). With both, the lime is fetched first and then negated to magenta (255,
    // 0, 255).
    QTest::addColumn<QColor>("topLeft"); // red without a shader
    for (VideoRendererId id : openGLIds()) {
        const QByteArray name = VideoRenderer::name(id);
        QTest::newRow(name + " mirror") << id << true << false << false << QColor(Qt::green);
        QTest::newRow(name + " negate") << id << false << true << false << QColor(Qt::cyan);
        QTest::newRow(name + " both") << id << true << true << false << QColor(Qt::magenta);
        QTest::newRow(name + " both through the GLSL filter")
            << id << true << true << true << QColor(Qt::magenta);
    }
}

void TestVeVURenderers::userShadersMirrorAndNegate()
{
    if (!openGLAvailable())
        QSKIP("needs OpenGL");
    QFETCH(int, id);
    QFETCH(bool, mirror);
    QFETCH(bool, negate);
    QFETCH(bool, intermediate);
    QFETCH(QColor, topLeft);
    QVERIFY(start(id, m_quadrants, 500));
    const QPoint point(20, 20);
    QVERIFY(waitForColour(point, Qt::red));
    // Declared before the filter and so destroyed after it, which keeps the shader alive as long
    // as the filter that points to it.
    DynamicShaderObject shader;
    // The sample function decides where the picture is read. The tested point x 20 of 160 is at
    // about 0.125, so 1.0 - pos.x reads near 0.875, in the right half.
    if (mirror)
        shader.setSample(QStringLiteral("// horizontal mirror effect\n"
                                        "vec4 sample2d(sampler2D tex, vec2 pos, int p) {\n"
                                        "    return texture(tex, vec2(1.0-pos.x, pos.y));\n}"));
    if (negate)
        shader.setPostProcess(
            QStringLiteral("//negate color effect\ngl_FragColor.rgb = vec3(1.0-gl_FragColor.r, "
                           "1.0-gl_FragColor.g, 1.0-gl_FragColor.b);"));
    GLSLFilter filter;
    if (intermediate) {
        // Here the shader belongs to the filter's own OpenGL object and the renderer's one is left
        // alone. Playback is paused, hence the explicit update() after the installation.
        filter.opengl()->setUserShader(&shader);
        QVERIFY(filter.installTo(m_renderer.get()));
        m_renderer->widget()->update();
    } else {
        m_renderer->opengl()->setUserShader(&shader);
    }
    QVERIFY2(waitForColour(point, topLeft), qPrintable(describe(m_lastGrab.pixel(point))));
    if (!intermediate) {
        // The renderer outlives this local shader, so the pointer is taken back before the
        // function ends. The picture must also return to plain red.
        m_renderer->opengl()->setUserShader(nullptr);
        QVERIFY(waitForColour(point, Qt::red));
    }
}

void TestVeVURenderers::switchingRenderersKeepsPlaying()
{
    // The first entry is the one start() opens and the loop switches through the rest. With OpenGL
    // the list returns to its first type at the end; offscreen it switches between two renderers
    // of the same type.
    const QList<VideoRendererId> order =
        openGLAvailable()
            ? QList<VideoRendererId>{VideoRendererId_OpenGLWidget, VideoRendererId_Widget,
                                     VideoRendererId_GLWidget2, VideoRendererId_OpenGLWidget}
            : QList<VideoRendererId>{VideoRendererId_Widget, VideoRendererId_Widget};
    QVERIFY(start(order.first(), TestMedia::path("colours.mp4"), 0));
    m_player->setRepeat(-1); // keep it running however slow the machine
    m_player->pause(false);
    for (VideoRendererId id : order.mid(1)) {
        std::unique_ptr<VideoRenderer> next(VideoRenderer::create(id));
        next->widget()->resize(160, 120);
        next->widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(next->widget()));
        const qint64 before = m_player->position();
        m_player->setRenderer(next.get());
        // Done after setRenderer(), so the player has already moved to the new renderer when the
        // old one is deleted. grab() below also reads m_renderer and needs the new one there.
        m_renderer = std::move(next); // the old one is deleted
        QVERIFY(m_player->isPlaying());
        // Repeating makes the position jump back at the end of the clip. From 2900, a position
        // above 3100 may never come in a clip of about three seconds, so a position below the
        // starting one counts as progress too.
        QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > before + 200
                                     || m_player->position() < before,
                                 TestMedia::kWaitMs);
        // A picture of the clip, not black.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The clip is running, so the current second is not known and any of its three
                // colours will do.
                const QRgb c = grab().pixel(80, 60);
                return near(c, Qt::red) || near(c, Qt::green) || near(c, Qt::blue);
            },
            TestMedia::kWaitMs));
    }
}

void TestVeVURenderers::playbackStartedBeforeShowAppearsWhenShown_data()
{
    addRendererColumn(openGLIds());
}

// The OpenGL render context comes with the widget's first show: the renderer says it is not
// ready for video before, tells when it is, and a playback started before gets its picture.
void TestVeVURenderers::playbackStartedBeforeShowAppearsWhenShown()
{
    if (!openGLAvailable())
        QSKIP("needs OpenGL");
    QFETCH(int, id);
    // Does not use start(), because that shows the widget before the player gets the renderer, and
    // here the order is reversed.
    m_renderer.reset();
    m_player.reset(TestMedia::quietPlayer(nullptr));
    m_renderer.reset(VideoRenderer::create(id));
    QVERIFY(!m_renderer->isReadyForVideo());
    QObject receiver;
    int readyCalls = 0;
    m_renderer->onReadyForVideo(&receiver, [&] { ++readyCalls; });
    m_player->setRenderer(m_renderer.get());
    QVERIFY(TestMedia::playAndWait(m_player.get(), TestMedia::path("colours.mp4")));
    QVERIFY(TestMedia::seekPaused(m_player.get(), 2500));
    // Playing and seeking alone must not report the renderer as ready; that has to wait for the
    // show.
    QCOMPARE(readyCalls, 0);
    m_renderer->widget()->resize(160, 120);
    m_renderer->widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_renderer->widget()));
    // The callback comes once events are handled after the show, so it is waited for, and one call
    // is expected.
    QTRY_COMPARE_WITH_TIMEOUT(readyCalls, 1, TestMedia::kWaitMs);
    QVERIFY(m_renderer->isReadyForVideo());
    QVERIFY(waitForColour(QPoint(80, 60), Qt::blue));
    // The playback started before the show must have survived it; isPlaying() is expected to hold
    // for a paused player as well.
    QVERIFY(m_player->isPlaying());
}

void TestVeVURenderers::glContextFollowsTheWidget_data()
{
    addRendererColumn(openGLIds());
}

// Hidden and shown again, moved into another window (as the main window takes it) and that
// window made full screen, the renderer still shows the engine's pictures.
void TestVeVURenderers::glContextFollowsTheWidget()
{
    if (!openGLAvailable())
        QSKIP("needs OpenGL");
    QFETCH(int, id);
    QVERIFY(start(id, TestMedia::path("colours.mp4"), 500));
    QVERIFY(waitForColour(QPoint(80, 60), Qt::red));
    QWidget *widget = m_renderer->widget();
    widget->hide();
    // Seeks while hidden, so the green picture has to reach a widget that is not visible and
    // appear when it is shown again.
    QVERIFY(TestMedia::seekPaused(m_player.get(), 1500));
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QVERIFY(waitForColour(QPoint(80, 60), Qt::green));

    QWidget window;
    window.resize(200, 160);
    widget->setParent(&window);
    widget->move(20, 20);
    // Changing the parent hides a widget, so it has to be shown again explicitly. Its size stays
    // 160 x 120, and the points tested below remain valid in its own coordinates.
    widget->show();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestMedia::seekPaused(m_player.get(), 2500));
    QVERIFY2(waitForColour(QPoint(80, 60), Qt::blue),
             qPrintable(describe(m_lastGrab.pixel(80, 60))));
    window.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestMedia::seekPaused(m_player.get(), 1500));
    QVERIFY(waitForColour(QPoint(80, 60), Qt::green));
    // A QWidget deletes its children, so a renderer widget left inside this local window would be
    // destroyed with it while m_renderer still refers to it.
    widget->setParent(nullptr); // the renderer goes before the window
}

void TestVeVURenderers::frameShownWhilePlayingOnly_data()
{
    addRendererColumn(availableIds());
}

// The player tells about each new picture on the screen while it plays, and about none while
// paused.
void TestVeVURenderers::frameShownWhilePlayingOnly()
{
    QFETCH(int, id);
    QVERIFY(start(id, TestMedia::path("colours.mp4"), 0));
    QSignalSpy shown(m_player.get(), &AVPlayer::frameShown);
    m_player->setRepeat(-1); // keep it running however slow the machine
    m_player->pause(false);
    // Several signals, not just one, show that pictures are reported continuously and not only at
    // the start.
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 5, TestMedia::kWaitMs);
    m_player->pause(true);
    // Pausing takes effect with a delay. The spy is cleared after the state has changed and late
    // pictures had time to arrive, otherwise they would be counted against the pause.
    QTRY_VERIFY_WITH_TIMEOUT(m_player->isPaused(), TestMedia::kWaitMs);
    QTest::qWait(300); // a picture already on its way may still arrive
    shown.clear();
    m_renderer->widget()->update(); // repainting the same picture is no new one
    QTest::qWait(500);
    QCOMPARE(shown.size(), 0);
    m_player->pause(false);
    // New signals after resuming show that the silence came from the pause and not from a
    // connection that had stopped working.
    QVERIFY(shown.wait(TestMedia::kWaitMs));
}

void TestVeVURenderers::previewShowsTheRequestedSecond_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("first") << qint64(400) << QColor(Qt::red);
    QTest::newRow("second") << qint64(1500) << QColor(Qt::green);
    // Close to the end of the last second, where a seek has few pictures left to land on.
    QTest::newRow("third") << qint64(2960) << QColor(Qt::blue);
}

void TestVeVURenderers::previewShowsTheRequestedSecond()
{
    QFETCH(qint64, ms);
    QFETCH(QColor, colour);
    VideoPreviewWidget preview;
    preview.resize(160, 90);
    QSignalSpy shown(&preview, &VideoPreviewWidget::gotFrame);
    preview.setFile(TestMedia::path("colours.mp4"));
    // The file and the time are set first and preview() then makes the request; the picture
    // arrives later through gotFrame.
    preview.setTimestamp(ms);
    preview.preview();
    QVERIFY(shown.wait(TestMedia::kWaitMs));
    // The signal carries the requested time, not the exact time of the decoded picture.
    QCOMPARE(shown.first().first().toLongLong(), ms);
    // At a height of 90 a 4:3 picture is 120 wide, so image() holds the scaled picture without any
    // bars.
    QCOMPARE(preview.image().size(), QSize(120, 90)); // 4:3 fitted into the widget
    QVERIFY(near(preview.image().pixel(60, 45), colour));
    const QImage shownImage = preview.grab().toImage();
    QVERIFY(near(shownImage.pixel(80, 45), colour));
    // The 120 wide picture sits in the middle of 160 columns with 20 black ones on each side, so x
    // 5 is bar and x 80 is picture.
    QVERIFY(near(shownImage.pixel(5, 45), Qt::black));
}

// A burst of hovering: only the last request is shown.
void TestVeVURenderers::previewKeepsOnlyTheNewestRequest()
{
    VideoPreviewWidget preview;
    preview.resize(160, 120);
    QSignalSpy shown(&preview, &VideoPreviewWidget::gotFrame);
    preview.setFile(TestMedia::path("colours.mp4"));
    // Makes 50 requests, from 0 to 1960 ms, without going back to the event loop. They all fall
    // into the red and green seconds, so blue can come from the last request only.
    for (qint64 ms = 0; ms < 2000; ms += 40) {
        preview.setTimestamp(ms);
        preview.preview();
    }
    preview.setTimestamp(2500);
    preview.preview();
    QVERIFY(QTest::qWaitFor([&] { return !shown.isEmpty() && shown.last().first() == 2500; },
                            TestMedia::kWaitMs));
    // Exactly one signal: the earlier requests must be dropped, not merely shown before the newest
    // one.
    QCOMPARE(shown.size(), 1);
    QVERIFY(near(preview.image().pixel(80, 60), Qt::blue));
}

void TestVeVURenderers::previewReportsErrors()
{
    VideoPreviewWidget preview;
    QSignalSpy failed(&preview, &VideoPreviewWidget::gotError);
    QSignalSpy shown(&preview, &VideoPreviewWidget::gotFrame);
    preview.setFile(TestMedia::path("garbage.mp4"));
    preview.preview();
    // A file that cannot be read has to end in gotError, with no frame reported and the image left
    // null, so a caller is not left waiting.
    QVERIFY(failed.wait(TestMedia::kWaitMs));
    QVERIFY(shown.isEmpty());
    QVERIFY(preview.image().isNull());
}

// Supplies main() with the application object and runs the private slots. The class with Q_OBJECT
// is defined in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestVeVURenderers)
#include "tst_vevu_renderers.moc"
