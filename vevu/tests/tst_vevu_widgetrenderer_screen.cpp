// The QPainter renderer as the X server shows it: the engine draws straight into the window's
// pixels when their rows suit it, through an image of its own otherwise; both must put the
// picture, and the filters over it, in the same place.
#include "TestMedia.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoFilter.h>
#include <VeVU/VideoFilterContext.h>
#include <VeVU/VideoRenderer.h>

#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <clocale>
#include <memory>

using namespace VeVU;

namespace {

// Compares channel by channel, since decoded video seldom gives the exact colour. Against
// Qt::green (0, 255, 0), a pixel of (30, 230, 10) passes, while (0, 200, 0) is 55 off in green and
// fails.
bool near(QRgb a, QColor b)
{
    constexpr int tolerance = 40;
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
           && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

// A white box over the top left quarter of every frame.
class CornerFilter : public VideoFilter
{
public:
    using VideoFilter::VideoFilter;

protected:
    // The pen is white as well as the brush, so the outline of the box doesn't differ from its
    // fill.
    void process(Statistics *, VideoFrame *) override
    {
        VideoFilterContext *c = context();
        c->brush = QBrush(Qt::white);
        c->pen = QPen(Qt::white);
        const QRect area = c->rect;
        c->drawRect(QRectF(area.left(), area.top(), area.width() / 2.0, area.height() / 2.0));
    }
};

} // namespace

class TestWidgetRendererScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // libmpv needs the "C" numeric locale. On Unix the application object takes the locale from
    // the environment, so this has to run after its construction, as it does here.
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void showsPictureAndFilters_data()
    {
        QTest::addColumn<QSize>("video");   // the renderer's size
        QTest::addColumn<QPoint>("offset"); // of the renderer in its window
        // At four bytes a pixel, 384 pixels make a row of 1536 bytes, a multiple of 64; 386 make
        // 1544, which is not. The sizes also vary the bars: 384x240 has them at the sides, 320x360
        // above and below.
        QTest::newRow("rows the engine can draw into") << QSize(384, 240) << QPoint(0, 0);
        QTest::newRow("below another widget") << QSize(320, 360) << QPoint(0, 16);
        QTest::newRow("beside another widget") << QSize(384, 240) << QPoint(16, 0);
        QTest::newRow("rows of an odd width") << QSize(386, 240) << QPoint(0, 0);
    }

    // The 4:3 clip letterboxed in the renderer: black bars, the picture edge to edge between
    // them, the filter's box on its top left quarter.
    void showsPictureAndFilters()
    {
        QFETCH(QSize, video);
        QFETCH(QPoint, offset);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("reads the picture back from the X server");
        QWidget top;
        // The window grows by the offset, so the renderer keeps its full size: 384x240 at (16, 0)
        // needs a window of 400x240.
        top.setFixedSize(video + QSize(offset.x(), offset.y()));
        std::unique_ptr<AVPlayer> player(TestMedia::quietPlayer(nullptr));
        VideoRenderer *renderer = VideoRenderer::create(VideoRendererId_Widget);
        QVERIFY(renderer && renderer->isAvailable());
        renderer->widget()->setParent(&top);
        renderer->widget()->setGeometry(QRect(offset, video));
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        player->setRenderer(renderer);
        CornerFilter filter;
        QVERIFY(filter.installTo(renderer));
        QVERIFY(TestMedia::playAndWait(player.get(), TestMedia::path("colours.mp4")));
        // Paused, so the same frame stays up while the window is grabbed repeatedly below.
        QVERIFY(TestMedia::seekPaused(player.get(), 1500)); // lime in the second second

        // For 384x240 this gives 320x240 with its left edge at 32; for 320x360 also 320x240,
        // starting 60 rows down.
        const QSize fitted = QSize(4, 3).scaled(video, Qt::KeepAspectRatio);
        const QRect picture(offset
                                + QPoint((video.width() - fitted.width()) / 2,
                                         (video.height() - fitted.height()) / 2),
                            fitted);
        const QPoint middle = picture.center();
        // Points 4 pixels inside each edge show that the picture reaches its borders, and the
        // green ones all avoid the white quarter. For 384x240 at (0, 0) the middle is (191, 119),
        // the white point (112, 60) and the left edge point (36, 179).
        QList<QPair<QPoint, QColor>> expected = {
            {picture.topLeft() + QPoint(fitted.width() / 4, fitted.height() / 4), Qt::white},
            {middle + QPoint(fitted.width() / 4, fitted.height() / 4), Qt::green},
            {QPoint(picture.left() + 4, middle.y() + fitted.height() / 4), Qt::green},
            {QPoint(picture.right() - 4, middle.y()), Qt::green},
            {QPoint(middle.x() + fitted.width() / 4, picture.top() + 4), Qt::green},
            {QPoint(middle.x(), picture.bottom() - 4), Qt::green}};
        // Bar sizes are taken within the renderer, so the offset comes off: a picture starting at
        // 48 with an offset of 16 has a bar of 32, sampled halfway, at 32. Where there is no bar,
        // the size is 0 and no black points are added.
        const int barX = picture.left() - offset.x(), barY = picture.top() - offset.y();
        if (barX > 8)
            expected += {{QPoint(offset.x() + barX / 2, middle.y()), Qt::black},
                         {QPoint(picture.right() + barX / 2, middle.y()), Qt::black}};
        if (barY > 8)
            expected += {{QPoint(middle.x(), offset.y() + barY / 2), Qt::black},
                         {QPoint(middle.x(), picture.bottom() + barY / 2), Qt::black}};

        QImage shown;
        QString wrong;
        const bool ok = QTest::qWaitFor(
            [&] {
                // Grabbed anew at each poll, as the frame may reach the screen late. The list of
                // mismatches is cleared too, so a failure reports the last attempt only.
                shown = top.screen()->grabWindow(top.winId()).toImage();
                wrong.clear();
                for (const auto &point : expected) {
                    const QRgb pixel = shown.pixel(point.first);
                    if (!near(pixel, point.second))
                        wrong += QStringLiteral("(%1, %2): %3 instead of %4; ")
                                     .arg(point.first.x())
                                     .arg(point.first.y())
                                     .arg(pixel, 0, 16)
                                     .arg(point.second.name());
                }
                return wrong.isEmpty();
            },
            TestMedia::kWaitMs);
        QVERIFY2(ok, qPrintable(wrong));
        // The player lets go of the renderer before it is deleted, and the deletion comes before
        // the window, its widget's parent, goes out of scope.
        player->setRenderer(nullptr);
        delete renderer;
    }
};

QTEST_MAIN(TestWidgetRendererScreen)
#include "tst_vevu_widgetrenderer_screen.moc"
