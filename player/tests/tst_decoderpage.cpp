/*
 * Checks a decoder settings page against the decoder priority and options kept in the shared
 * Config object. A case about the page first stores what it relies on, because Config outlives the
 * cases, then makes one or more pages. The rows are compared in three views: the page's list, the
 * layout on screen and the checked names. A page in its default mode writes a change to Config at
 * once, while one set with applyOnUiChange(false) holds it until apply() and drops it on cancel().
 * Pages open side by side are expected to follow whatever reaches Config.
 */
#include "Config.h"
#include "DecoderConfigPage.h"
#include "DecoderItemWidget.h"

#include <QCheckBox>
#include <QLayout>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>
#include <VeVU/VideoDecoder.h>

using Item = DecoderConfigPage::DecoderItemWidget;
using VeVU::VideoDecoderId;

namespace {

QStringList rowNames(const DecoderConfigPage &page)
{
    QStringList names;
    for (const Item *item : page.decoderItems())
        names.append(item->name());
    return names;
}

QStringList checkedNames(const DecoderConfigPage &page)
{
    QStringList names;
    for (const Item *item : page.decoderItems()) {
        if (item->isChecked())
            names.append(item->name());
    }
    return names;
}

// Searches depth first, because indexOf() sees the direct items of a layout and not those of
// nested ones. Gives null when the widget sits in no layout below this one.
QLayout *layoutHolding(QLayout *layout, QWidget *widget)
{
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout *inner = layout->itemAt(i)->layout()) {
            if (QLayout *found = layoutHolding(inner, widget))
                return found;
        }
    }
    return nullptr;
}

// The rows as the layout shows them, which must always agree with the rows list.
QStringList layoutNames(const DecoderConfigPage &page)
{
    // The first row leads to the layout that holds the rows, so the page must have at least one
    // row.
    Item *first = page.decoderItems().value(0);
    QLayout *rows = layoutHolding(first->parentWidget()->layout(), first);
    QStringList names;
    // The cast result is used unchecked: the layout that holds the rows may contain rows and
    // nothing else, no spacer or label.
    for (int i = 0; rows && i < rows->count(); ++i)
        names.append(qobject_cast<Item *>(rows->itemAt(i)->widget())->name());
    return names;
}

// Gives null for a name without a row. The callers use the result unchecked, so they must pass one
// of the registered names in its exact case.
Item *row(const DecoderConfigPage &page, const QString &name)
{
    for (Item *item : page.decoderItems()) {
        if (item->name() == name)
            return item;
    }
    return nullptr;
}

void clickCheckBox(const DecoderConfigPage &page, const QString &name)
{
    // click() toggles the box and sends its signals as a user's click would, so the page's own
    // handling runs.
    row(page, name)->findChild<QCheckBox *>()->click();
}

QStringList split(const char *names)
{
    // Skipping empty parts turns "" into an empty list; otherwise it would be a list holding one
    // empty name.
    return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Registration order matters here: rows that are not configured are expected behind the configured
// ones in this order.
const QStringList kRegistered = {"FFmpeg", "VAAPI", "VDPAU", "CUDA"};

} // namespace

// Qt Test runs the slots in the order they are declared, and the cases share one Config. A new
// case should therefore set the stored list or options it needs instead of counting on a default.
class TestDecoderPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void convertsNamesAndIds_data();
    void convertsNamesAndIds();
    void buildsRowsFromStoredPriority_data();
    void buildsRowsFromStoredPriority();
    void rowsOfferTheDecoderOptions();
    void movesTheSelectedRow();
    void dialogInstanceWaitsForApply();
    void decoderOptionsApplyAndPersist();
    void menuCheckBoxStoresAtOnceAndDialogFollows();
    void instancesFollowTheStoredList();
};

void TestDecoderPage::initTestCase()
{
    Config::setName(QStringLiteral("Player"));
    // The tables below spell out this set and order. If another set of decoders is registered, the
    // run ends here, since Qt Test skips the test functions once initTestCase() fails.
    QCOMPARE(idsToNames(VeVU::VideoDecoder::registered()), kRegistered);
}

void TestDecoderPage::convertsNamesAndIds_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("known");

    QTest::newRow("unknown and empty dropped")
        << QStringList{"", "FFmpeg", "nothing"} << QStringList{"FFmpeg"};
    // "HW" stands for the hardware decoders not named otherwise, in registration order.
    QTest::newRow("HW, the default")
        << QStringList{"HW", "FFmpeg"} << QStringList{"VAAPI", "VDPAU", "CUDA", "FFmpeg"};
    // VDPAU is named already, so "hw" adds the two that remain, VAAPI and CUDA, at its own place
    // in the list.
    QTest::newRow("HW after a named one")
        << QStringList{"vdpau", "hw", "FFmpeg"} << QStringList{"VDPAU", "VAAPI", "CUDA", "FFmpeg"};
    // The conversion keeps a repeated name; reducing it to one row is expected of the page, which
    // has its own case for that.
    QTest::newRow("order and repeats kept")
        << QStringList{"CUDA", "FFmpeg", "CUDA"} << QStringList{"CUDA", "FFmpeg", "CUDA"};
    QTest::newRow("any case") << QStringList{"vaapi", "ffMPEG"} << QStringList{"VAAPI", "FFmpeg"};
    QTest::newRow("none") << QStringList{} << QStringList{};
}

void TestDecoderPage::convertsNamesAndIds()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, known);
    const QVector<VideoDecoderId> ids = idsFromNames(names);
    QCOMPARE(ids.size(), known.size());
    // A name that is not known must be left out, not turned into an id of 0.
    QVERIFY(!ids.contains(0));
    QCOMPARE(idsToNames(ids), known);
}

void TestDecoderPage::buildsRowsFromStoredPriority_data()
{
    // The stored list is written as one string with spaces between the names; split() makes the
    // list from it.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("checked");

    QTest::newRow("default: every hardware decoder, then FFmpeg")
        << "HW FFmpeg" << QStringList{"VAAPI", "VDPAU", "CUDA", "FFmpeg"}
        << QStringList{"VAAPI", "VDPAU", "CUDA", "FFmpeg"};
    // The unknown name gets no row. FFmpeg is first among the registered names anyway, so the rows
    // end up in plain registration order.
    QTest::newRow("an unknown name") << "Nothing FFmpeg" << kRegistered << QStringList{"FFmpeg"};
    // CUDA and VAAPI keep their stored order; FFmpeg and VDPAU follow unchecked, in registration
    // order.
    QTest::newRow("configured first")
        << "CUDA VAAPI" << QStringList{"CUDA", "VAAPI", "FFmpeg", "VDPAU"}
        << QStringList{"CUDA", "VAAPI"};
    // The first mention decides the place: VDPAU stays ahead of FFmpeg although it is named again
    // at the end.
    QTest::newRow("a name twice gives one row")
        << "VDPAU FFmpeg VDPAU" << QStringList{"VDPAU", "FFmpeg", "VAAPI", "CUDA"}
        << QStringList{"VDPAU", "FFmpeg"};
    QTest::newRow("a name in another case")
        << "cuda" << QStringList{"CUDA", "FFmpeg", "VAAPI", "VDPAU"} << QStringList{"CUDA"};
    QTest::newRow("nothing enabled") << "" << kRegistered << QStringList{};
}

void TestDecoderPage::buildsRowsFromStoredPriority()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, checked);
    // Stored before the page exists, so this covers how a new page builds its rows; following a
    // later change is covered by instancesFollowTheStoredList().
    Config::instance().setDecoderPriorityNames(split(stored.toLatin1().constData()));

    DecoderConfigPage page;
    QCOMPARE(rowNames(page), rows);
    QCOMPARE(layoutNames(page), rows);
    QCOMPARE(checkedNames(page), checked);
    QCOMPARE(page.name(), QStringLiteral("Decoder"));
    QVERIFY(page.audioDecoderOptions().isEmpty());
}

void TestDecoderPage::rowsOfferTheDecoderOptions()
{
    Config::instance().setDecoderPriorityNames({"FFmpeg"});
    DecoderConfigPage page;
    // isVisible() is true only if the parents are shown as well, so the check of the expanded
    // editor needs a shown page. isHidden() would work without it.
    page.show();

    const QVariantHash options = page.videoDecoderOptions();
    QCOMPARE(options.size(), kRegistered.size());
    for (const QString &name : kRegistered) {
        Item *item = row(page, name);
        QVERIFY(!item->description().isEmpty());
        QVERIFY(item->editorWidget());
        QVERIFY(item->editorWidget()->isHidden());
        // Every property of the decoder object, whether the row is checked or not.
        QScopedPointer<VeVU::VideoDecoder> decoder(
            VeVU::VideoDecoder::create(name.toLatin1().constData()));
        const QVariantHash values = options.value(name).toHash();
        // propertyCount() includes inherited properties. The one subtracted is QObject's
        // objectName, which is not a decoder option.
        QCOMPARE(values.size(), decoder->metaObject()->propertyCount() - 1);
    }

    Item *ffmpeg = row(page, "FFmpeg");
    auto *expand = ffmpeg->findChild<QToolButton *>();
    QCOMPARE(expand->text(), QStringLiteral("+"));
    expand->click();
    QVERIFY(ffmpeg->editorWidget()->isVisible());
    QCOMPARE(expand->text(), QStringLiteral("-"));
    expand->click();
    QVERIFY(ffmpeg->editorWidget()->isHidden());
    QCOMPARE(expand->text(), QStringLiteral("+"));

    auto *threads = ffmpeg->editorWidget()->findChild<QSpinBox *>(QStringLiteral("threads"));
    QVERIFY(threads);
    threads->setValue(3);
    // The page's options must reflect an edit in the row's editor directly, under the name of the
    // property.
    QCOMPARE(page.videoDecoderOptions().value("FFmpeg").toHash().value("threads").toInt(), 3);
}

void TestDecoderPage::movesTheSelectedRow()
{
    Config &config = Config::instance();
    config.setDecoderPriorityNames({"FFmpeg", "VAAPI"});
    DecoderConfigPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QStringList start = {"FFmpeg", "VAAPI", "VDPAU", "CUDA"};

    // Nothing selected: neither button moves anything.
    page.priorityUp();
    page.priorityDown();
    QCOMPARE(rowNames(page), start);

    QTest::mouseClick(row(page, "VAAPI"), Qt::LeftButton);
    QVERIFY(row(page, "VAAPI")->isSelected());
    // VAAPI goes from index 1 to 0. Both moved rows are checked, so the stored order changes too,
    // and at once, as this page is in its default mode.
    page.priorityUp();
    QCOMPARE(rowNames(page), QStringList({"VAAPI", "FFmpeg", "VDPAU", "CUDA"}));
    QCOMPARE(layoutNames(page), rowNames(page));
    QCOMPARE(config.decoderPriorityNames(), QStringList({"VAAPI", "FFmpeg"}));
    QCOMPARE(checkedNames(page), QStringList({"VAAPI", "FFmpeg"}));
    // The row is at the top already, so a further move up must leave the list alone.
    page.priorityUp();
    QCOMPARE(rowNames(page), QStringList({"VAAPI", "FFmpeg", "VDPAU", "CUDA"}));

    // Selecting another row clears the first; a disabled row moves without changing the store.
    QTest::mouseClick(row(page, "CUDA"), Qt::LeftButton);
    QVERIFY(!row(page, "VAAPI")->isSelected());
    QVERIFY(row(page, "CUDA")->isSelected());
    // Created after the moves above, so it counts just what the unchecked row causes.
    QSignalSpy stored(&config, &Config::decoderPriorityNamesChanged);
    // CUDA is last, so moving down does nothing; the two moves up then take it from index 3 to 1.
    // The checked names still read VAAPI, FFmpeg, which is why no store is expected.
    page.priorityDown();
    QCOMPARE(rowNames(page), QStringList({"VAAPI", "FFmpeg", "VDPAU", "CUDA"}));
    page.priorityUp();
    page.priorityUp();
    QCOMPARE(rowNames(page), QStringList({"VAAPI", "CUDA", "FFmpeg", "VDPAU"}));
    QCOMPARE(layoutNames(page), rowNames(page));
    QCOMPARE(stored.count(), 0);

    // The Up and Down buttons are wired to the same moves.
    for (QToolButton *button : page.findChildren<QToolButton *>()) {
        // The rows' expand buttons are tool buttons as well, so the text picks out the right one.
        // The click takes CUDA from index 1 to 2.
        if (button->text() == QStringLiteral("Down"))
            button->click();
    }
    QCOMPARE(rowNames(page), QStringList({"VAAPI", "FFmpeg", "CUDA", "VDPAU"}));
}

void TestDecoderPage::dialogInstanceWaitsForApply()
{
    Config &config = Config::instance();
    config.setDecoderPriorityNames({"FFmpeg", "VDPAU"});
    DecoderConfigPage page;
    page.applyOnUiChange(false);
    // The shared lists outlive the pages of earlier cases; start from the stored list.
    page.onConfigChanged();
    QSignalSpy stored(&config, &Config::decoderPriorityNamesChanged);

    // Cancel undoes an unchecked decoder and a move: the page shows what was applied.
    clickCheckBox(page, "FFmpeg");
    // Clicking the check box also selects its row, which is what lets priorityDown() move FFmpeg
    // without a separate click on the row.
    QVERIFY(row(page, "FFmpeg")->isSelected());
    page.priorityDown();
    QCOMPARE(rowNames(page), QStringList({"VDPAU", "FFmpeg", "VAAPI", "CUDA"}));
    page.cancel();
    // Both parts of the edit must be undone, the check mark and the position, and neither may have
    // reached Config.
    QCOMPARE(checkedNames(page), QStringList({"FFmpeg", "VDPAU"}));
    QCOMPARE(rowNames(page), QStringList({"FFmpeg", "VDPAU", "VAAPI", "CUDA"}));
    QCOMPARE(config.decoderPriorityNames(), QStringList({"FFmpeg", "VDPAU"}));
    QCOMPARE(stored.count(), 0);

    clickCheckBox(page, "FFmpeg");
    page.priorityDown();
    QCOMPARE(rowNames(page), QStringList({"VDPAU", "FFmpeg", "VAAPI", "CUDA"}));
    QCOMPARE(stored.count(), 0);

    page.apply();
    // FFmpeg was unchecked before the move, so the applied list is left with VDPAU alone.
    QCOMPARE(config.decoderPriorityNames(), QStringList({"VDPAU"}));
    QCOMPARE(stored.count(), 1);
    // Applying again without an edit must not report a change, so the count stays at 1.
    page.apply();
    QCOMPARE(stored.count(), 1);
}

void TestDecoderPage::menuCheckBoxStoresAtOnceAndDialogFollows()
{
    Config &config = Config::instance();
    config.setDecoderPriorityNames({"FFmpeg"});
    DecoderConfigPage menu;
    DecoderConfigPage dialog;
    dialog.applyOnUiChange(false);
    QSignalSpy stored(&config, &Config::decoderPriorityNamesChanged);

    // CUDA was the last row. Once stored it comes second, behind FFmpeg, and both pages are
    // expected to move it there ahead of the unchecked rows.
    clickCheckBox(menu, "CUDA");
    QCOMPARE(config.decoderPriorityNames(), QStringList({"FFmpeg", "CUDA"}));
    // The other instance only shows the new state; it stores nothing of its own.
    QCOMPARE(stored.count(), 1);
    QCOMPARE(checkedNames(dialog), QStringList({"FFmpeg", "CUDA"}));
    QCOMPARE(rowNames(dialog), QStringList({"FFmpeg", "CUDA", "VAAPI", "VDPAU"}));
    QCOMPARE(rowNames(menu), rowNames(dialog));

    clickCheckBox(menu, "FFmpeg");
    QCOMPARE(config.decoderPriorityNames(), QStringList({"CUDA"}));
    QCOMPARE(checkedNames(dialog), QStringList({"CUDA"}));
    QCOMPARE(checkedNames(menu), QStringList({"CUDA"}));
}

void TestDecoderPage::instancesFollowTheStoredList()
{
    Config &config = Config::instance();
    config.setDecoderPriorityNames({"FFmpeg"});
    DecoderConfigPage menu;
    DecoderConfigPage dialog;
    dialog.applyOnUiChange(false);

    config.setDecoderPriorityNames({"VDPAU", "nothing", "FFmpeg"});
    for (const DecoderConfigPage *page : {&menu, &dialog}) {
        QCOMPARE(rowNames(*page), QStringList({"VDPAU", "FFmpeg", "VAAPI", "CUDA"}));
        QCOMPARE(layoutNames(*page), rowNames(*page));
        QCOMPARE(checkedNames(*page), QStringList({"VDPAU", "FFmpeg"}));
    }

    // Applying the dialog afterwards keeps the stored priority order.
    dialog.apply();
    // The unknown name stored above is gone by now: the list holds just the two checked decoders,
    // in their stored order.
    QCOMPARE(config.decoderPriorityNames(), QStringList({"VDPAU", "FFmpeg"}));
}

void TestDecoderPage::decoderOptionsApplyAndPersist()
{
    Config &config = Config::instance();
    // Clears options that an earlier case may have stored, so the isEmpty() check below really
    // shows that the dialog has not written yet.
    config.setVideoDecoderOptions({});
    DecoderConfigPage menu;
    DecoderConfigPage dialog;
    dialog.applyOnUiChange(false);
    const auto threadsBox = [](const DecoderConfigPage &page) {
        return row(page, "FFmpeg")->editorWidget()->findChild<QSpinBox *>("threads");
    };
    const auto threads = [](const DecoderConfigPage &page) {
        return page.videoDecoderOptions().value("FFmpeg").toHash().value("threads").toInt();
    };
    QVERIFY(threadsBox(dialog) && threadsBox(menu));
    const int initial = threadsBox(dialog)->value();
    // Derived from the present value instead of fixed, so that setting it is a real change
    // whatever the default number of threads is.
    const int wanted = initial + 3;

    // The dialog's edit waits for Apply; Cancel drops it.
    threadsBox(dialog)->setValue(wanted);
    // The dialog's own options show the edit before Apply, while Config must still be empty.
    QCOMPARE(threads(dialog), wanted);
    QVERIFY(config.videoDecoderOptions().isEmpty());
    dialog.cancel();
    QCOMPARE(threadsBox(dialog)->value(), initial);
    QCOMPARE(threads(dialog), initial);

    // Applied, it is stored, used through the menu's copy, and written to the file.
    threadsBox(dialog)->setValue(wanted);
    dialog.apply();
    QCOMPARE(config.videoDecoderOptions().value("FFmpeg").toHash().value("threads").toInt(),
             wanted);
    QCOMPARE(threads(menu), wanted);
    QCOMPARE(threadsBox(menu)->value(), wanted);
    config.save();
    // Reads the file through a separate QSettings, so the value has to have been written by save()
    // and cannot come from Config's memory. The key ends in the decoder's name and the property's
    // name.
    QCOMPARE(QSettings(Config::defaultConfigFile(), QSettings::IniFormat)
                 .value("decoder/video/options/FFmpeg/threads")
                 .toInt(),
             wanted);

    // The menu's copy stores at once; a page made later (the next start) shows it.
    threadsBox(menu)->setValue(wanted + 1);
    QCOMPARE(config.videoDecoderOptions().value("FFmpeg").toHash().value("threads").toInt(),
             wanted + 1);
    QCOMPARE(threadsBox(dialog)->value(), wanted + 1);
    DecoderConfigPage later;
    QCOMPARE(threadsBox(later)->value(), wanted + 1);
    // Leaves no options behind for the cases that run after this one.
    config.setVideoDecoderOptions({});
}

QTEST_MAIN(TestDecoderPage)
#include "tst_decoderpage.moc"
