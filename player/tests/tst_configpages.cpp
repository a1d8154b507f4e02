/*
 * Checks the settings pages one at a time, without the dialog around them. A typical case fills
 * the Config singleton, builds a page on the stack, loads it with applyToUi, edits its controls,
 * calls applyFromUi and compares what Config then holds. Controls are found by type and position,
 * so the order in which a page creates them is part of what these tests rely on. Config is shared
 * by the cases, so each value a case depends on is set there first; the equaliser cases work on
 * the page alone.
 */
#include "AVFilterConfigPage.h"
#include "AVFormatConfigPage.h"
#include "CaptureConfigPage.h"
#include "Config.h"
#include "MiscPage.h"
#include "ShaderPage.h"
#include "Slider.h"
#include "VideoEQConfigPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <VeVU/LibAVFilter.h>
#include <functional>

namespace {

// The n-th control of a kind, in the order the page adds them to its layout.
template <typename T>
T *child(const QWidget &page, int n = 0)
{
    // Only direct children count, because a spin box has a QLineEdit of its own inside and a deep
    // search would return that one too. An index past the end gives null, as value() falls back to
    // a default pointer.
    return page.findChildren<T *>(QString(), Qt::FindDirectChildrenOnly).value(n);
}

// Waits for the modal file dialog that the next call opens and lets answer() close it.
void whenFileDialogOpens(QObject *context, std::function<void(QFileDialog *)> answer)
{
    // The timer is a child of the context, so if no dialog ever opens it polls on until the
    // context is destroyed.
    auto *poll = new QTimer(context);
    // The caller is stuck inside the dialog's event loop, and timers still fire there; that is how
    // the answer gets in.
    QObject::connect(poll, &QTimer::timeout, context, [poll, answer] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (dialog && dialog->isVisible()) {
                // The timer cannot be deleted outright inside its own timeout, so deletion is
                // deferred. Stopping it before the answer keeps a further tick from answering the
                // same dialog twice.
                poll->deleteLater();
                poll->stop();
                answer(dialog);
                return;
            }
        }
    });
    poll->start(10);
}

} // namespace

class TestConfigPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void captureRoundTrip();
    void captureKeepsFormatUnknownToTheWriter();
    void captureFollowsTheStoreAndTheDirectoryDialog();
    void miscRoundTrip();
    void miscSelectsByTextAndData_data();
    void miscSelectsByTextAndData();
    void equaliserEngines();
    void equaliserSlidersAndReset();
    void avformatRoundTrip();
    void avfilterRoundTrip();
    void avfilterListsAndDescribesFilters();
    void shaderRoundTrip();
};

void TestConfigPages::initTestCase()
{
    Config::setName(QStringLiteral("Player"));
    // The capture cases rely on "jpg" being in the format list, so without a JPEG writer the run
    // stops here and not later with a puzzling mismatch.
    QVERIFY(QImageWriter::supportedImageFormats().contains("jpg"));
}

void TestConfigPages::captureRoundTrip()
{
    Config &config = Config::instance();
    config.setCaptureDir("/tmp/shots").setCaptureFormat("jpg").setCaptureQuality(42);
    CaptureConfigPage page;
    page.applyToUi();
    auto *dir = child<QLineEdit>(page);
    auto *format = child<QComboBox>(page);
    auto *quality = child<Slider>(page);
    // The line edit is disabled, so a user cannot type in it; setText from code still works, and
    // the edits below use that.
    QVERIFY(!dir->isEnabled());
    QCOMPARE(dir->text(), QStringLiteral("/tmp/shots"));
    QCOMPARE(format->currentText(), QStringLiteral("jpg"));
    QCOMPARE(quality->value(), 42);
    QCOMPARE(format->itemText(0), QStringLiteral("Original"));
    // One entry more than the writer's formats, for "Original" at index 0.
    QCOMPARE(format->count(), QImageWriter::supportedImageFormats().size() + 1);
    QCOMPARE(page.name(), QStringLiteral("Capture"));

    dir->setText("/tmp/other");
    format->setCurrentIndex(format->findText("Original"));
    quality->setValue(7);
    page.applyFromUi();
    QCOMPARE(config.captureDir(), QStringLiteral("/tmp/other"));
    QCOMPARE(config.captureFormat(), QStringLiteral("Original"));
    QCOMPARE(config.captureQuality(), 7);
}

void TestConfigPages::captureKeepsFormatUnknownToTheWriter()
{
    Config &config = Config::instance();
    CaptureConfigPage page;
    // Selects a format that the list does offer, so there is a known selection for the bad values
    // to leave alone.
    config.setCaptureFormat("png");
    page.applyToUi();
    auto *format = child<QComboBox>(page);
    QCOMPARE(format->currentText(), QStringLiteral("png"));

    // Neither an unknown format nor one in another case moves the selection.
    for (const char *stored : {"nosuchformat", "PNGX", "JPG"}) {
        // "JPG" fails although "jpg" is listed, so the match is case-sensitive. An unmatched value
        // leaves "png" selected instead of clearing the box.
        config.setCaptureFormat(stored);
        page.applyToUi();
        QCOMPARE(format->currentText(), QStringLiteral("png"));
    }
}

void TestConfigPages::captureFollowsTheStoreAndTheDirectoryDialog()
{
    Config &config = Config::instance();
    config.setCaptureDir("/tmp/first").setCaptureQuality(50);
    CaptureConfigPage page;
    page.applyToUi();
    auto *dir = child<QLineEdit>(page);
    // There is no second applyToUi after this: the page has to follow changes of the store by
    // itself.
    config.setCaptureDir("/tmp/second").setCaptureQuality(60);
    QCOMPARE(dir->text(), QStringLiteral("/tmp/second"));
    QCOMPARE(child<Slider>(page)->value(), 60);

    // A real directory, so the file dialog can enter and select it; it is removed when the case
    // ends.
    QTemporaryDir chosen;
    QVERIFY(chosen.isValid());
    QString caption;
    // Capturing locals by reference works here because the answer runs while selectSaveDir() is
    // still waiting for the dialog to close.
    whenFileDialogOpens(this, [&](QFileDialog *dialog) {
        caption = dialog->windowTitle();
        dialog->setDirectory(chosen.path());
        dialog->selectFile(chosen.path());
        // QFileDialog declares accept() protected, while it is public in QDialog. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    page.selectSaveDir();
    QCOMPARE(caption, QStringLiteral("Save dir"));
    QCOMPARE(dir->text(), chosen.path());
    // Choosing a directory changes the line edit only; the store keeps the old one until apply().
    QCOMPARE(config.captureDir(), QStringLiteral("/tmp/second"));

    // Cancel brings the stored directory back; Apply stores the chosen one.
    page.cancel();
    QCOMPARE(dir->text(), QStringLiteral("/tmp/second"));
    dir->setText(chosen.path());
    page.apply();
    QCOMPARE(config.captureDir(), chosen.path());

    // A dialog closed without an answer keeps the line edit as it was.
    whenFileDialogOpens(this, [](QFileDialog *dialog) { dialog->reject(); });
    page.selectSaveDir();
    QCOMPARE(dir->text(), chosen.path());
}

void TestConfigPages::miscRoundTrip()
{
    Config &config = Config::instance();
    // The timeout of 12.125 needs three decimals. A QDoubleSpinBox left at its default of two
    // would round it, and the untouched page would then store a different number.
    config.setPreviewEnabled(false)
        .setPreviewWidth(320)
        .setPreviewHeight(180)
        .setOpenGLType(Config::Desktop)
        .setANGLEPlatform("d3d11")
        .setEGL(true)
        .setForceFrameRate(25.5)
        .setBufferValue(100)
        .setTimeout(12.125)
        .setAbortOnTimeout(false)
        .setLogLevel("Debug")
        .setLanguage("zh_CN")
        .setResumePlayback(false);
    MiscPage page;
    QVERIFY(!page.parentWidget());
    page.applyToUi();
    QCOMPARE(page.name(), QStringLiteral("Misc"));

    // Watches a load followed straight away by an apply. With no edit in between nothing may count
    // as changed, so each stored value has to survive the trip through its control.
    QSignalSpy changed(&config, &Config::changed);
    page.applyFromUi();
    QCOMPARE(changed.count(), 0);

    // Numbers count separately for each control type. Spin boxes 0, 1 and 3 are preview width,
    // preview height and buffer value, while 2 is a hidden one; the double spin boxes are frame
    // rate and timeout.
    child<QCheckBox>(page, 0)->setChecked(true);
    child<QSpinBox>(page, 0)->setValue(5000);
    child<QSpinBox>(page, 1)->setValue(0);
    child<QDoubleSpinBox>(page, 0)->setValue(-5);
    child<QSpinBox>(page, 3)->setValue(-7);
    child<QDoubleSpinBox>(page, 1)->setValue(-3);
    child<QCheckBox>(page, 1)->setChecked(true);
    child<QComboBox>(page, 0)->setCurrentIndex(3);
    child<QComboBox>(page, 1)->setCurrentIndex(3);
    child<QCheckBox>(page, 2)->setChecked(false);
    child<QComboBox>(page, 2)->setCurrentIndex(3);
    QComboBox *language = child<QComboBox>(page, 3);
    // The locale is read from the item's data and not from the text the user sees.
    QCOMPARE(language->currentData().toString(), QStringLiteral("zh_CN"));
    language->setCurrentIndex(0);
    child<QCheckBox>(page, 3)->setChecked(true);
    page.applyFromUi();

    QCOMPARE(config.previewEnabled(), true);
    // Out-of-range input ends at the nearest limit: width 5000 becomes 1920, height 0 becomes 1,
    // buffer -7 becomes -1 and timeout -3 becomes -0.5. The frame rate of -5 is within range and
    // stays.
    QCOMPARE(config.previewWidth(), 1920);
    QCOMPARE(config.previewHeight(), 1);
    QCOMPARE(config.forceFrameRate(), -5.0);
    QCOMPARE(config.bufferValue(), -1);
    QCOMPARE(config.timeout(), -0.5);
    QCOMPARE(config.abortOnTimeout(), true);
    QCOMPARE(config.openGLType(), Config::Software);
    QCOMPARE(config.getANGLEPlatform(), QStringLiteral("warp"));
    QCOMPARE(config.isEGL(), false);
    QCOMPARE(config.logLevel(), QStringLiteral("all"));
    QCOMPARE(config.language(), QStringLiteral("system"));
    QCOMPARE(config.resumePlayback(), true);
    // Controls that mean nothing here are not shown; the OpenGL type can be chosen.
    QVERIFY(child<QComboBox>(page, 0)->isEnabled());
    // The page itself is never shown, so isVisible() would be false for every control; isHidden()
    // singles out those hidden on purpose.
    QVERIFY(child<QComboBox>(page, 1)->isHidden());
    QVERIFY(child<QCheckBox>(page, 2)->isHidden());
    QVERIFY(child<QSpinBox>(page, 2)->isHidden());

    // A locale set by hand in the file stays selectable and is kept.
    config.setLanguage("de_DE");
    // The list has to take in the stored locale on load. Otherwise the apply that follows would
    // replace "de_DE" with some other entry.
    page.applyToUi();
    QCOMPARE(language->currentData().toString(), QStringLiteral("de_DE"));
    page.applyFromUi();
    QCOMPARE(config.language(), QStringLiteral("de_DE"));
}

// Log level and ANGLE platform match without regard to case: "WARNING" selects "warning" and
// "d3d9" selects "D3D9". Values without a match, such as "metal" or type -1, are expected to show
// empty text.
void TestConfigPages::miscSelectsByTextAndData_data()
{
    QTest::addColumn<QString>("logLevel");
    QTest::addColumn<QString>("angle");
    QTest::addColumn<int>("openGLType");
    QTest::addColumn<QString>("shownLog");
    QTest::addColumn<QString>("shownAngle");
    QTest::addColumn<QString>("shownType");

    QTest::newRow("defaults") << ""
                              << "d3d9" << int(Config::OpenGLES) << ""
                              << "D3D9"
                              << "OpenGLES";
    QTest::newRow("upper case log") << "WARNING"
                                    << "Auto" << int(Config::Auto) << "warning"
                                    << "AUTO"
                                    << "Auto";
    QTest::newRow("unknown values") << "verbose"
                                    << "metal" << -1 << ""
                                    << ""
                                    << "";
}

void TestConfigPages::miscSelectsByTextAndData()
{
    QFETCH(QString, logLevel);
    QFETCH(QString, angle);
    QFETCH(int, openGLType);
    Config::instance().setLogLevel(logLevel).setANGLEPlatform(angle).setOpenGLType(
        Config::OpenGLType(openGLType));
    // A new page for each row, so no selection from an earlier row can hide a failed match.
    MiscPage page;
    page.applyToUi();
    QTEST(child<QComboBox>(page, 2)->currentText(), "shownLog");
    QTEST(child<QComboBox>(page, 1)->currentText(), "shownAngle");
    QTEST(child<QComboBox>(page, 0)->currentText(), "shownType");
}

void TestConfigPages::equaliserEngines()
{
    VideoEQConfigPage page;
    auto *box = child<QComboBox>(page);
    QCOMPARE(page.engine(), VideoEQConfigPage::SWScale);
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->itemText(0), QStringLiteral("libswscale"));

    QSignalSpy engineChanged(&page, &VideoEQConfigPage::engineChanged);
    // The engines are passed with XV first, yet libswscale is expected at index 0: the box has its
    // own fixed order, whatever order the caller uses.
    page.setEngines({VideoEQConfigPage::XV, VideoEQConfigPage::SWScale});
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(0), QStringLiteral("libswscale"));
    QCOMPARE(box->itemText(1), QStringLiteral("XV"));

    // Drops signals that setEngines may have caused, so the counts below belong to setEngine
    // alone.
    engineChanged.clear();
    page.setEngine(VideoEQConfigPage::XV);
    QCOMPARE(box->currentIndex(), 1);
    QCOMPARE(engineChanged.count(), 1);
    // Setting the current engine again must stay silent.
    page.setEngine(VideoEQConfigPage::XV);
    QCOMPARE(engineChanged.count(), 1);

    // An engine the list does not offer clears the selection.
    page.setEngine(VideoEQConfigPage::GLSL);
    QCOMPARE(box->currentIndex(), -1);
    // The page still reports the engine it was given, so an empty selection in the box does not
    // mean that engine() is unset.
    QCOMPARE(page.engine(), VideoEQConfigPage::GLSL);

    engineChanged.clear();
    // Works from the other side: a choice in the box updates engine() and is announced once.
    box->setCurrentIndex(0);
    QCOMPARE(page.engine(), VideoEQConfigPage::SWScale);
    QCOMPARE(engineChanged.count(), 1);

    // Values without a combo entry are left out of the list as well, so indexes stay in step.
    page.setEngines(
        {VideoEQConfigPage::Engine(7), VideoEQConfigPage::GLSL, VideoEQConfigPage::Engine(-1)});
    QCOMPARE(page.engines(), QVector<VideoEQConfigPage::Engine>{VideoEQConfigPage::GLSL});
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->itemText(0), QStringLiteral("GLSL"));
    // SWScale was current but is no longer offered, so the page moves to the one engine left.
    QCOMPARE(page.engine(), VideoEQConfigPage::GLSL);
}

void TestConfigPages::equaliserSlidersAndReset()
{
    VideoEQConfigPage page;
    // The position in this list decides the meaning: brightness, contrast, hue, saturation.
    const QList<Slider *> sliders = page.findChildren<Slider *>();
    QCOMPARE(sliders.size(), 4);
    for (Slider *slider : sliders) {
        QCOMPARE(slider->minimum(), -100);
        QCOMPARE(slider->maximum(), 100);
        QCOMPARE(slider->value(), 0);
    }
    QSignalSpy brightness(&page, &VideoEQConfigPage::brightnessChanged);
    QSignalSpy contrast(&page, &VideoEQConfigPage::contrastChanged);
    QSignalSpy hue(&page, &VideoEQConfigPage::hueChanegd);
    QSignalSpy saturation(&page, &VideoEQConfigPage::saturationChanged);

    // The getters divide the slider position by 100, so 50 reads as 0.5 and 1 as 0.01, while the
    // signals carry the plain integer. Contrast is left at 0 for the reset check.
    sliders.at(0)->setValue(50);
    sliders.at(2)->setValue(-100);
    sliders.at(3)->setValue(1);
    QCOMPARE(page.brightness(), 0.5);
    QCOMPARE(page.contrast(), 0.0);
    QCOMPARE(page.hue(), -1.0);
    QCOMPARE(page.saturation(), 0.01);
    // takeFirst also removes the entry, so each of these spies is empty again before the reset.
    QCOMPARE(brightness.takeFirst().value(0).toInt(), 50);
    QCOMPARE(hue.takeFirst().value(0).toInt(), -100);
    QCOMPARE(saturation.takeFirst().value(0).toInt(), 1);

    auto *global = child<QCheckBox>(page);
    QVERIFY(!global->isEnabled());
    QVERIFY(!global->isChecked());
    // Reset moves three sliders back to 0 with one signal each. Contrast already stands at 0, so
    // it sends none.
    child<QPushButton>(page)->click();
    QCOMPARE(brightness.count(), 1);
    QCOMPARE(contrast.count(), 0);
    QCOMPARE(hue.count(), 1);
    QCOMPARE(saturation.count(), 1);
    QCOMPARE(brightness.takeFirst().value(0).toInt(), 0);
    QCOMPARE(page.hue(), 0.0);
}

void TestConfigPages::avformatRoundTrip()
{
    Config &config = Config::instance();
    // In this part of Config one name serves both ways: probeSize(4096) stores and returns the
    // config for chaining, probeSize() reads.
    config.setAvformatOptionsEnabled(true)
        .probeSize(4096)
        .analyzeDuration(250000)
        .reduceBuffering(true)
        .avformatExtra("fflags=nobuffer");
    AVFormatConfigPage page;
    page.applyToUi();
    QCOMPARE(page.objectName(), QStringLiteral("avformat"));
    QCOMPARE(page.name(), QStringLiteral("AVFormat"));
    QCOMPARE(child<QCheckBox>(page, 0)->isChecked(), true);
    QCOMPARE(child<QCheckBox>(page, 1)->isChecked(), true);
    QCOMPARE(child<QSpinBox>(page, 0)->value(), 4096);
    QCOMPARE(child<QSpinBox>(page, 1)->value(), 250000);
    QCOMPARE(child<QLineEdit>(page)->text(), QStringLiteral("fflags=nobuffer"));

    child<QCheckBox>(page, 0)->setChecked(false);
    child<QCheckBox>(page, 1)->setChecked(false);
    // Negative input must end as 0, since the stored probe size is unsigned and could not hold -5.
    child<QSpinBox>(page, 0)->setValue(-5);
    child<QSpinBox>(page, 1)->setValue(-1);
    // The trailing "b" has no value, yet applyFromUi stores the text exactly as typed; the page
    // does not check the options at this step.
    child<QLineEdit>(page)->setText("a=1 b");
    page.applyFromUi();
    QCOMPARE(config.avformatOptionsEnabled(), false);
    QCOMPARE(config.reduceBuffering(), false);
    QCOMPARE(config.probeSize(), 0u);
    QCOMPARE(config.analyzeDuration(), 0);
    QCOMPARE(config.avformatExtra(), QStringLiteral("a=1 b"));

    // A stored size past the box's range shows as its maximum instead of turning negative.
    config.probeSize(4000000000u);
    page.applyToUi();
    QCOMPARE(child<QSpinBox>(page, 0)->value(), 2147483647);
}

void TestConfigPages::avfilterRoundTrip()
{
    Config &config = Config::instance();
    config.avfilterVideoOptions("negate")
        .avfilterVideoEnable(false)
        .avfilterAudioOptions("volume=volume=2.0")
        .avfilterAudioEnable(true);
    AVFilterConfigPage page;
    page.applyToUi();
    QCOMPARE(page.objectName(), QStringLiteral("avfilter"));
    QCOMPARE(page.name(), QStringLiteral("AVFilter"));
    auto *videoEnable = child<QCheckBox>(page, 0);
    auto *audioEnable = child<QCheckBox>(page, 1);
    auto *videoGraph = child<QTextEdit>(page, 0);
    auto *audioGraph = child<QTextEdit>(page, 1);
    QCOMPARE(videoEnable->text(), QStringLiteral("Enable Video"));
    QCOMPARE(audioEnable->text(), QStringLiteral("Enable Audio"));
    QVERIFY(!videoEnable->isChecked());
    QVERIFY(audioEnable->isChecked());
    QCOMPARE(videoGraph->toPlainText(), QStringLiteral("negate"));
    QCOMPARE(audioGraph->toPlainText(), QStringLiteral("volume=volume=2.0"));

    // Only the video side is counted. The tick and the new graph give one signal each, hence 2;
    // clearing the audio graph must not add to it.
    QSignalSpy videoChanged(&config, &Config::avfilterVideoChanged);
    videoEnable->setChecked(true);
    videoGraph->clear();
    // Pasted rich text arrives as plain text.
    videoGraph->insertHtml("<b>hflip</b>,<i>negate</i>");
    audioGraph->clear();
    page.applyFromUi();
    QCOMPARE(config.avfilterVideoEnable(), true);
    QCOMPARE(config.avfilterVideoOptions(), QStringLiteral("hflip,negate"));
    QCOMPARE(config.avfilterAudioOptions(), QString(""));
    // QCOMPARE treats a null and an empty string as equal, so this separate check is needed to
    // show that a cleared graph is stored as an empty string and not as null.
    QVERIFY(!config.avfilterAudioOptions().isNull());
    QCOMPARE(videoChanged.count(), 2);

    // Cancel reloads from the store, so the text applied last comes back and "edited" is lost.
    videoGraph->setPlainText("edited");
    page.cancel();
    QCOMPARE(videoGraph->toPlainText(), QStringLiteral("hflip,negate"));
}

void TestConfigPages::avfilterListsAndDescribesFilters()
{
    AVFilterConfigPage page;
    page.applyToUi();
    auto *videoFilters = child<QComboBox>(page, 0);
    auto *audioFilters = child<QComboBox>(page, 1);
    const QStringList video = VeVU::LibAVFilter::videoFilters();
    const QStringList audio = VeVU::LibAVFilter::audioFilters();
    QVERIFY(video.contains("negate"));
    QVERIFY(audio.contains("volume"));
    QCOMPARE(videoFilters->count(), video.size());
    QCOMPARE(videoFilters->itemText(0), video.first());
    QCOMPARE(audioFilters->count(), audio.size());

    // Kept to show at the end that picking a filter only describes it and leaves the graph text
    // alone.
    const QString graph = child<QTextEdit>(page, 0)->toPlainText();
    videoFilters->setCurrentIndex(videoFilters->findText("negate"));
    audioFilters->setCurrentIndex(audioFilters->findText("volume"));
    const QString negate = VeVU::LibAVFilter::filterDescription("negate");
    // An empty description would match any blank label and make the search below pass for nothing.
    QVERIFY(!negate.isEmpty());
    QVERIFY(page.findChildren<QLabel *>().size() > 2);
    bool videoShown = false;
    bool audioShown = false;
    // The description labels have no name to find them by, so every label is searched for the
    // expected texts.
    for (const QLabel *label : page.findChildren<QLabel *>()) {
        videoShown |= label->text() == negate;
        audioShown |= label->text() == VeVU::LibAVFilter::filterDescription("volume");
    }
    QVERIFY(videoShown);
    QVERIFY(audioShown);
    QCOMPARE(child<QTextEdit>(page, 0)->toPlainText(), graph);
}

void TestConfigPages::shaderRoundTrip()
{
    Config &config = Config::instance();
    config.setUserShaderEnabled(true)
        .setIntermediateFBO(false)
        .setFragHeader("uniform float u;")
        .setFragSample("vec4 sample2d(sampler2D tex, vec2 pos, int p) { return vec4(0.0); }")
        .setFragPostProcess("");
    ShaderPage page;
    page.applyToUi();
    QCOMPARE(page.name(), QStringLiteral("Shader"));
    QCOMPARE(child<QCheckBox>(page, 0)->isChecked(), true);
    QCOMPARE(child<QCheckBox>(page, 1)->isChecked(), false);
    QCOMPARE(child<QTextEdit>(page, 0)->toPlainText(), QStringLiteral("uniform float u;"));
    QCOMPARE(child<QTextEdit>(page, 2)->toPlainText(), QString());

    // Nothing has been edited yet, so this apply must not report a change; the real edits follow
    // after it.
    QSignalSpy changed(&config, &Config::changed);
    page.applyFromUi();
    QCOMPARE(changed.count(), 0);

    child<QCheckBox>(page, 0)->setChecked(false);
    child<QCheckBox>(page, 1)->setChecked(true);
    child<QTextEdit>(page, 0)->setPlainText("");
    // The text edits are header, sample and post-process in that order. The line break has to come
    // back as a plain newline in the stored sample.
    child<QTextEdit>(page, 1)->setPlainText("line one\nline two");
    // Inserted as rich text, as a paste might be; only the characters may reach the store, without
    // the bold markup.
    child<QTextEdit>(page, 2)->insertHtml("<b>gl_FragColor.rgb *= 0.5;</b>");
    page.applyFromUi();
    QCOMPARE(config.userShaderEnabled(), false);
    QCOMPARE(config.intermediateFBO(), true);
    QCOMPARE(config.fragHeader(), QString());
    QCOMPARE(config.fragSample(), QStringLiteral("line one\nline two"));
    QCOMPARE(config.fragPostProcess(), QStringLiteral("gl_FragColor.rgb *= 0.5;"));
}

QTEST_MAIN(TestConfigPages)
#include "tst_configpages.moc"
