/*
 * Checks the on-screen time display in two steps: first the text OSD builds from a statistics
 * snapshot, then the filter that paints this text on video frames. Show types are bit values that
 * can be combined, such as 6 for 2 and 4 together, and 9 shows nothing. An OSD object remembers
 * the total time from earlier calls, so the text tests use a new one for each row. The painting
 * test sends frames through a minimal output and compares them with a picture it draws itself.
 */
#include "OSDFilter.h"

#include <VeVU/Statistics.h>
#include <VeVU/VideoFrame.h>
#include <VeVU/VideoOutput.h>

#include <QPainter>
#include <QtTest>

using VeVU::OSD;

namespace {

// Fills only the fields the tests depend on. With video, the audio clock is set to zero, so text
// taken from the wrong clock would read 00:00:00. Without video, the video time is null and the
// audio clock carries the position.
VeVU::Statistics snapshot(const QTime &position, const QTime &duration, bool hasVideo = true)
{
    VeVU::Statistics statistics;
    statistics.duration = duration;
    statistics.video.available = hasVideo;
    statistics.video.current_time = hasVideo ? position : QTime();
    statistics.audio.available = true;
    statistics.audio.current_time = hasVideo ? QTime(0, 0) : position;
    return statistics;
}

// A video output that paints nowhere: it only runs its filters over the frames it is given,
// as a renderer does for each frame it displays.
class FrameOutput : public VeVU::VideoOutput
{
public:
    VeVU::VideoRendererId id() const override { return 0; }
    bool isAvailable() const override { return true; }
    QByteArray engineVideoOutput() const override { return QByteArrayLiteral("null"); }
    // Runs the installed filters on the given frame, so the caller can look at the changed image
    // afterwards.
    void display(VeVU::Statistics *statistics, VeVU::VideoFrame *frame)
    {
        applyFilters(statistics, frame);
    }
};

QImage solidFrame()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

} // namespace

class tst_OSD : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<int>("earlierType"); // shown once before, 0 for none
        QTest::addColumn<int>("type");
        QTest::addColumn<QTime>("position");
        QTest::addColumn<QTime>("duration");
        QTest::addColumn<bool>("hasVideo");
        QTest::addColumn<QString>("text");

        // 1 min 5 s is 65 s of 3600 s: 3535 s or 58:55 remain, and 65 / 3600 is 1.8%.
        const QTime at = QTime(0, 1, 5);
        const QTime hour = QTime(1, 0);
        QTest::newRow("1: position") << 0 << 1 << at << hour << true << "00:01:05";
        QTest::newRow("2: position/total") << 0 << 2 << at << hour << true << "00:01:05/01:00:00";
        QTest::newRow("4: remaining") << 2 << 4 << at << hour << true << "-00:58:55";
        QTest::newRow("8: percentage") << 0 << 8 << at << hour << true << "1.8%";
        QTest::newRow("8: at the end") << 0 << 8 << hour << hour << true << "100.0%";
        // The two parts follow each other without a separator; the minus sign of the remaining
        // time divides them.
        QTest::newRow("6: position/total and remaining")
            << 0 << 6 << at << hour << true << "00:01:05/01:00:00-00:58:55";
        // Type 4 alone does not take the total from the statistics. It needs one remembered from
        // an earlier text with 2 or 8, so a new object shows dashes.
        QTest::newRow("4: before any total is known") << 0 << 4 << at << hour << true << "--:--:--";
        QTest::newRow("4: keeps the total of an earlier 8")
            << 8 << 4 << at << hour << true << "-00:58:55";
        // Three seconds past the end are cut to zero and do not count upwards.
        QTest::newRow("4: position past the end")
            << 2 << 4 << QTime(1, 0, 3) << hour << true << "-00:00:00";
        // QTime(0, 30) is 30 minutes, not 30 seconds.
        QTest::newRow("audio only: the audio position")
            << 0 << 2 << QTime(0, 30) << hour << false << "00:30:00/01:00:00";
        // A null QTime means that the duration is unknown, and the part that needs it is left out.
        QTest::newRow("2: unknown duration") << 0 << 2 << at << QTime() << true << "00:01:05";
        QTest::newRow("8: unknown duration") << 0 << 8 << at << QTime() << true << "";
        // QTime(0, 0) is a valid time of zero length, unlike the null one above. The part stays
        // but shows dashes, and the percentage is not divided by zero.
        QTest::newRow("2: zero duration")
            << 0 << 2 << at << QTime(0, 0) << true << "00:01:05/--:--:--";
        QTest::newRow("8: zero duration") << 0 << 8 << at << QTime(0, 0) << true << "--.-%";
        QTest::newRow("4: after a zero duration")
            << 8 << 4 << at << QTime(0, 0) << true << "--:--:--";
        // QTime holds a time of day: 25 hours are 90000 s, and 90000 - 86400 leaves 3600 s, shown
        // as 01:00:00.
        QTest::newRow("2: 25 hours wrap to the time of day")
            << 0 << 2 << at << QTime(0, 0).addSecs(25 * 3600) << true << "00:01:05/01:00:00";
    }
    void text()
    {
        QFETCH(int, earlierType);
        QFETCH(int, type);
        QFETCH(QTime, position);
        QFETCH(QTime, duration);
        QFETCH(bool, hasVideo);
        QFETCH(QString, text);

        OSD osd;
        const VeVU::Statistics statistics = snapshot(position, duration, hasVideo);
        // The result of this first call is dropped. It is made only so that the object can
        // remember the total.
        if (earlierType) {
            osd.setShowType(OSD::ShowType(earlierType));
            osd.text(statistics);
        }
        osd.setShowType(OSD::ShowType(type));
        QCOMPARE(osd.text(statistics), text);
    }

    void useNextShowType_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("cycle");
        // -1 leaves the type a new object starts with. From 9 the cycle begins at 1 and doubles up
        // to 8, then returns to 9.
        QTest::newRow("initial 9") << -1 << QList<int>{1, 2, 4, 8, 9, 1};
        // Combined types double as well, and 12 goes on to 24: not every value above 8 falls back
        // to 9.
        QTest::newRow("from 3") << 3 << QList<int>{6, 12, 24};
        QTest::newRow("from 0, which doubling never leaves") << 0 << QList<int>{9, 1};
        // Doubling 0x40000000 would give 2^31, one more than a 32-bit int can hold, so the cycle
        // restarts at 9.
        QTest::newRow("before doubling overflows") << 0x40000000 << QList<int>{9, 1};
        // 0x3fffffff doubles to 0x7ffffffe, which still fits; the next step would not.
        QTest::newRow("largest that doubles") << 0x3fffffff << QList<int>{0x7ffffffe, 9};
    }
    void useNextShowType()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, cycle);
        OSD osd;
        if (start >= 0)
            osd.setShowType(OSD::ShowType(start));
        for (int expected : cycle) {
            QCOMPARE(int(osd.useNextShowType()), expected);
            QCOMPARE(int(osd.showType()), expected);
        }
    }

    void hasShowType_data()
    {
        // The rows fit (type & asked) == asked: each asked bit has to be set. 2 & 6 is 2 and not
        // 6, so type 2 does not have 6.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("has");
        QTest::newRow("2 has 2") << 2 << 2 << true;
        QTest::newRow("9 has not 2") << 9 << 2 << false;
        QTest::newRow("9 has 1 and 8") << 9 << 9 << true;
        QTest::newRow("6 has 4") << 6 << 4 << true;
        QTest::newRow("2 has not 6") << 2 << 6 << false;
    }
    void hasShowType()
    {
        QFETCH(int, type);
        QFETCH(int, asked);
        QFETCH(bool, has);
        OSD osd;
        osd.setShowType(OSD::ShowType(type));
        QCOMPARE(osd.hasShowType(OSD::ShowType(asked)), has);
    }

    void supportedContexts()
    {
        const OSDFilter filter;
        QList<int> supported;
        // Goes through the context types by number, so a type added between these two ends is
        // checked as well.
        for (int type = VeVU::VideoFilterContext::Painter; type <= VeVU::VideoFilterContext::None;
             ++type) {
            if (filter.isSupported(VeVU::VideoFilterContext::Type(type)))
                supported.append(type);
        }
        QCOMPARE(supported, QList<int>({0, 4}));
        // A new filter starts with 9, so it draws nothing until a type is set.
        QCOMPARE(int(filter.showType()), 9);
    }

    // The text is drawn once per displayed frame, centred in the frame, with the context's
    // font and pen; show type 9 leaves the frame as it is.
    void drawsOncePerFrame_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("position") << 1 << "00:01:05";
        QTest::newRow("position/total") << 2 << "00:01:05/01:00:00";
        QTest::newRow("nothing") << 9 << "";
    }
    void drawsOncePerFrame()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        OSDFilter filter;
        filter.setShowType(OSD::ShowType(type));
        FrameOutput output;
        QVERIFY(filter.installTo(&output));
        VeVU::Statistics statistics = snapshot(QTime(0, 1, 5), QTime(1, 0));

        // The expected picture is drawn here with the same font and size as the frame, so the test
        // does not depend on which fonts are installed.
        QImage expected = solidFrame();
        if (!text.isEmpty()) {
            QPainter painter(&expected);
            painter.setPen(Qt::white);
            painter.drawText(expected.rect(), Qt::AlignCenter, text);
        }
        for (int i = 0; i < 2; ++i) { // each displayed frame gets the text exactly once
            VeVU::VideoFrame frame(solidFrame(), i / 25.0);
            output.display(&statistics, &frame);
            // An exact match also catches text that is painted twice, because its smoothed edges
            // would come out stronger.
            QCOMPARE(frame.image(), expected);
        }
        // Guards the test itself: if painting the expected text left no pixels, both pictures
        // would be plain blue and the comparison above would prove nothing.
        QCOMPARE(text.isEmpty(), expected == solidFrame());
    }
};

// Painting text needs a GUI application, so the variant without one is not enough here.
QTEST_MAIN(tst_OSD)
#include "tst_osd.moc"
