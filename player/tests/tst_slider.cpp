/*
 * Drives a Slider with mouse events and checks the value it takes, the signals it sends and their
 * order. SliderFixture builds a slider 200 pixels long and 24 across, with range 0 to 1000 and
 * value 500, inside a larger window and collects the signals as text. Tests turn slider
 * coordinates into window coordinates with at or alongGroove, send events to the window's handle
 * and then read the slider or the collected lists.
 */
#include "MessageLog.h"
#include "Slider.h"

#include <QStyleFactory>
#include <QtTest>

// The slider sits inside a larger window, so that the mouse can enter and leave it; every event
// goes through the window, as a real pointer's would.
class SliderFixture
{
public:
    explicit SliderFixture(Qt::Orientation orientation = Qt::Horizontal)
    {
        window.resize(300, 300);
        slider = new Slider(&window);
        slider->setOrientation(orientation);
        slider->setRange(0, 1000);
        slider->setValue(500);
        // Both places centre the slider in the window: (300 - 200) / 2 = 50 along it and (300 -
        // 24) / 2 = 138 across.
        slider->setGeometry(orientation == Qt::Horizontal ? QRect(50, 138, 200, 24)
                                                          : QRect(138, 50, 24, 200));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The signals are connected after the window is exposed, so the lists hold nothing from
        // the setup.
        record(&Slider::sliderMoved, "moved");
        record(&Slider::sliderPressed, "pressed");
        record(&Slider::sliderReleased, "released");
        record(&Slider::onEnter, "enter");
        record(&Slider::onLeave, "leave");
        QObject::connect(slider, &Slider::onHover, [this](int pos, int value) {
            hovers.append(qMakePair(pos, value));
            emitted.append(QStringLiteral("hover"));
        });
    }

    // The handle exists once show() has created the native window.
    QWindow *handle() const { return window.windowHandle(); }
    // A point of the slider in window coordinates.
    QPoint at(int x, int y) const { return slider->mapTo(&window, QPoint(x, y)); }
    // The offset runs along the slider from its left or top end; the point lies on the middle line
    // across.
    QPoint alongGroove(int offset) const
    {
        return slider->orientation() == Qt::Horizontal ? at(offset, slider->height() / 2)
                                                       : at(slider->width() / 2, offset);
    }
    int grooveLength() const
    {
        return slider->orientation() == Qt::Horizontal ? slider->width() : slider->height();
    }

    QWidget window;
    // Owned by window as its child, so it is not deleted here.
    Slider *slider = nullptr;
    QStringList emitted;
    QList<QPair<int, int>> hovers;

private:
    // The lambda takes no arguments, so one template serves signals with different parameters. For
    // moved the text carries the slider's value at the time of the signal, for example "moved 0".
    template <typename Signal>
    void record(Signal signal, const char *name)
    {
        QObject::connect(slider, signal, [this, name] {
            QString text = QLatin1String(name);
            if (text == QLatin1String("moved"))
                text += QLatin1Char(' ') + QString::number(slider->value());
            emitted.append(text);
        });
    }
};

class tst_Slider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The main window uses this style; its left button pages rather than sets values.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    void constructedHorizontalWithMouseTracking()
    {
        Slider slider;
        QCOMPARE(slider.orientation(), Qt::Horizontal);
        QVERIFY(slider.hasMouseTracking());
    }

    void grooveClickJumps_data()
    {
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<bool>("farEnd");
        QTest::addColumn<int>("expected");
        QTest::newRow("left end") << Qt::Horizontal << false << 0;
        QTest::newRow("right end") << Qt::Horizontal << true << 1000;
        // A vertical slider has its minimum at the bottom.
        QTest::newRow("top end") << Qt::Vertical << false << 1000;
        QTest::newRow("bottom end") << Qt::Vertical << true << 0;
    }
    void grooveClickJumps()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(bool, farEnd);
        QFETCH(int, expected);
        SliderFixture f(orientation);
        MessageLog log;
        // Offsets run from 0 to 199, so the far end is the last pixel inside the slider.
        const QPoint point = f.alongGroove(farEnd ? f.grooveLength() - 1 : 0);
        QTest::mouseClick(f.handle(), Qt::LeftButton, Qt::NoModifier, point);

        QCOMPARE(f.slider->value(), expected);
        // Enter, hover and release entries are filtered out; what counts is that the value moves
        // before the press is reported.
        QCOMPARE(
            f.emitted.filter(QRegularExpression(QStringLiteral("^(moved|pressed)"))),
            QStringList({QStringLiteral("moved %1").arg(expected), QStringLiteral("pressed")}));
        // For the right end the window point (249, 150) maps back to (199, 12), and that pair is
        // expected in the log.
        const QPoint local = f.slider->mapFrom(&f.window, point);
        QVERIFY(log.debugs().contains(
            QStringLiteral("pressed (%1, %2)").arg(local.x()).arg(local.y())));
        QVERIFY(log.debugs().contains(QStringLiteral("accept")));
    }

    void rightButtonDoesNotJump()
    {
        SliderFixture f;
        MessageLog log;
        // A left click at this point would set the value to 0.
        QTest::mouseClick(f.handle(), Qt::RightButton, Qt::NoModifier, f.alongGroove(0));
        QCOMPARE(f.slider->value(), 500);
        QVERIFY(f.emitted.filter(QStringLiteral("moved")).isEmpty());
        QVERIFY(!log.debugs().contains(QStringLiteral("accept")));
    }

    void handlePressDragsNormally()
    {
        SliderFixture f;
        // Value 500 is the middle of the range, so the handle lies under the centre, at offset
        // 100.
        const QPoint centre = f.alongGroove(f.grooveLength() / 2);
        QTest::mousePress(f.handle(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(f.slider->value(), 500);
        QVERIFY(f.slider->isSliderDown());
        QTest::mouseMove(f.handle(), centre + QPoint(40, 0));
        QTest::mouseRelease(f.handle(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(40, 0));
        // The exact value depends on the handle size of the style, so only the direction is
        // checked.
        QVERIFY(f.slider->value() > 500);
        QCOMPARE(f.emitted.count(QStringLiteral("pressed")), 1);
    }

    // After a click on the groove the handle is under the mouse; holding the button on and
    // moving drags it from there.
    void dragContinuesAfterGrooveClick()
    {
        SliderFixture f;
        // The offsets are 50 and 150 of 200 pixels, so values of about 250 and 750. The bounds of
        // 100 on either side allow for the size of the handle.
        const QPoint quarter = f.alongGroove(f.grooveLength() / 4);
        const QPoint threeQuarters = f.alongGroove(f.grooveLength() * 3 / 4);
        QTest::mousePress(f.handle(), Qt::LeftButton, Qt::NoModifier, quarter);
        const int jumped = f.slider->value();
        QVERIFY(jumped > 150 && jumped < 350);
        QVERIFY(f.slider->isSliderDown());

        QTest::mouseMove(f.handle(), threeQuarters);
        QVERIFY(f.slider->value() > 650 && f.slider->value() < 850);
        QTest::mouseRelease(f.handle(), Qt::LeftButton, Qt::NoModifier, threeQuarters);
        QVERIFY(!f.slider->isSliderDown());
        // The jump and the drag belong to one press, so one pressed and one released are expected.
        QCOMPARE(f.emitted.count(QStringLiteral("pressed")), 1);
        QCOMPARE(f.emitted.count(QStringLiteral("released")), 1);
    }

    void hoverWithoutPress()
    {
        SliderFixture f;
        const int length = f.grooveLength();
        // 12 is half the slider's height, and the three stops are at x = 0, 100 and 199.
        QTest::mouseMove(f.handle(), f.at(0, 12));
        QTest::mouseMove(f.handle(), f.at(length / 2, 12));
        QTest::mouseMove(f.handle(), f.at(length - 1, 12));

        QCOMPARE(f.hovers.size(), 3);
        QCOMPARE(f.hovers[0], qMakePair(0, 0));
        QCOMPARE(f.hovers[1].first, length / 2);
        // One pixel is worth about five values, so 10 allows an error of two pixels.
        QVERIFY(qAbs(f.hovers[1].second - 500) <= 10);
        QCOMPARE(f.hovers[2], qMakePair(length - 1, 1000));
        // Hovering leaves the value alone.
        QCOMPARE(f.slider->value(), 500);
    }

    void enterAndLeave()
    {
        SliderFixture f;
        // Starts outside the slider, which begins at (50, 138), so that the next move is a real
        // entry.
        QTest::mouseMove(f.handle(), QPoint(10, 10));
        QTest::mouseMove(f.handle(), f.at(20, 12));
        QTest::mouseMove(f.handle(), QPoint(10, 10));
        QCOMPARE(f.emitted, QStringList({QStringLiteral("enter"), QStringLiteral("hover"),
                                         QStringLiteral("leave")}));
    }

    void pixelPosToRangeValueCoversTheGroove()
    {
        SliderFixture f;
        // Positions beyond the groove are held to the ends of the range; inside it the value must
        // not fall as the position grows.
        QCOMPARE(f.slider->pixelPosToRangeValue(-50), 0);
        QCOMPARE(f.slider->pixelPosToRangeValue(f.grooveLength() + 50), 1000);
        int previous = 0;
        for (int pos = 0; pos < f.grooveLength(); ++pos) {
            const int value = f.slider->pixelPosToRangeValue(pos);
            QVERIFY(value >= previous);
            previous = value;
        }
    }
};

QTEST_MAIN(tst_Slider)
#include "tst_slider.moc"
