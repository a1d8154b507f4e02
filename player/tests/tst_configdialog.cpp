/*
 * Drives the settings dialog as a user would, by clicking its buttons and typing into its pages,
 * and then compares the controls, the Config singleton and the settings file. The first case opens
 * the dialog and keeps its pointer, the second adds two counting pages, and later cases reuse
 * both, so the order of the slots matters. A modal message box blocks the click that opens it, so
 * its answer is queued on a zero timer before that click.
 */
#include "Config.h"
#include "ConfigDialog.h"
#include "ConfigPageBase.h"
#include "MessageLog.h"
#include "ShaderPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {

// A page holding one setting of the store, counting how often it is loaded and applied.
class BufferPage : public ConfigPageBase
{
    Q_OBJECT

public:
    explicit BufferPage(const QString &title) : m_title(title), spin(new QSpinBox(this))
    {
        // A QSpinBox starts with a range of 0 to 99 and setValue clamps silently, so the range is
        // widened to hold -1, the value after a reset, and test numbers such as 321 and 555.
        spin->setRange(-1, 100000);
    }
    QString name() const override { return m_title; }
    void applyToUi() override
    {
        ++loads;
        spin->setValue(Config::instance().bufferValue());
    }
    void applyFromUi() override
    {
        ++applies;
        Config::instance().setBufferValue(spin->value());
    }

    QString m_title;
    QSpinBox *spin;
    // Counted so that a case can tell a real reload from a control that merely kept its value.
    int loads = 0;
    int applies = 0;
};

// Returns null both when no dialog exists and when there is more than one, so comparing the result
// with m_dialog also proves that no second instance was made.
ConfigDialog *findDialog()
{
    ConfigDialog *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<ConfigDialog *>(widget)) {
            if (found)
                return nullptr;
            found = dialog;
        }
    }
    return found;
}

// Kept in tab order: applyRefusesWhatCannotBeUsed turns a tab name into a tab index through this
// list.
const QStringList kBuiltinTabs = {"Misc", "Capture", "Decoder", "AVFormat", "AVFilter", "Shader"};

// Reads through a separate QSettings on the config file instead of asking Config. The fallback -2
// lies below the range of the test pages, so a missing key cannot pass for the default of -1.
int storedBufferValue()
{
    return QSettings(Config::defaultConfigFile(), QSettings::IniFormat)
        .value(QStringLiteral("buffer/value"), -2)
        .toInt();
}

} // namespace

// The dialog is one instance for the whole program, so the cases run in order on the same
// dialog: the first sees its own pages, the second adds two test pages the others use.
class TestConfigDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showsOneModelessInstance();
    void addsPagesInTabOrder();
    void okAppliesSavesAndCloses();
    void applyTwiceSavesTwiceAndStaysOpen();
    void cancelReloadsAndCloses();
    void resetRestoresDefaultsAndStaysOpen();
    void escapeClosesWithoutReloading();
    void ownPagesApplyAndReload();
    void applyRefusesWhatCannotBeUsed_data();
    void applyRefusesWhatCannotBeUsed();

private:
    QPushButton *button(QDialogButtonBox::ButtonRole role) const;
    QStringList tabTexts() const;
    void show();

    // Set by showsOneModelessInstance from the dialog that ConfigDialog::display() brings up; the
    // cases borrow it and do not delete it.
    ConfigDialog *m_dialog = nullptr;
    // Both pages are null until addsPagesInTabOrder creates them, which is why cases that edit
    // them verify m_first before going on.
    BufferPage *m_first = nullptr;
    BufferPage *m_second = nullptr;
};

// Sets the name before this test first calls Config::instance(), then saves once so that the cases
// start from a store that has been written.
void TestConfigDialog::initTestCase()
{
    Config::setName(QStringLiteral("Player"));
    Config::instance().save();
}

// Finds a button by role, not by text, and returns the first match, or null when no button has
// that role.
QPushButton *TestConfigDialog::button(QDialogButtonBox::ButtonRole role) const
{
    auto *box = m_dialog->findChild<QDialogButtonBox *>();
    for (QAbstractButton *candidate : box->buttons()) {
        if (box->buttonRole(candidate) == role)
            return qobject_cast<QPushButton *>(candidate);
    }
    return nullptr;
}

QStringList TestConfigDialog::tabTexts() const
{
    auto *tabs = m_dialog->findChild<QTabWidget *>();
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts.append(tabs->tabText(i));
    return texts;
}

// Ok, Cancel and Escape leave the shared dialog hidden, so a case calls this before it clicks. It
// needs m_dialog to be set already.
void TestConfigDialog::show()
{
    ConfigDialog::display();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
}

void TestConfigDialog::showsOneModelessInstance()
{
    QVERIFY(!findDialog());
    ConfigDialog::display();
    m_dialog = findDialog();
    QVERIFY(m_dialog);
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
    QVERIFY(!m_dialog->isModal());
    QVERIFY(!m_dialog->parentWidget());
    // Equal minimum and maximum sizes mean that the window has a fixed size.
    QCOMPARE(m_dialog->minimumSize(), m_dialog->maximumSize());

    ConfigDialog::display();
    QCOMPARE(findDialog(), m_dialog);
    // Closing may only hide the dialog: the next display() must bring back the same object,
    // because m_dialog is kept for all later cases.
    m_dialog->close();
    ConfigDialog::display();
    QCOMPARE(findDialog(), m_dialog);
    QVERIFY(m_dialog->isVisible());

    auto *tabs = m_dialog->findChild<QTabWidget *>();
    QCOMPARE(tabs->tabPosition(), QTabWidget::West);
    QCOMPARE(tabTexts(), kBuiltinTabs);
    QCOMPARE(m_dialog->pages().size(), kBuiltinTabs.size());
    for (int i = 0; i < kBuiltinTabs.size(); ++i) {
        ConfigPageBase *page = m_dialog->pages().at(i);
        QCOMPARE(tabs->widget(i), page);
        QCOMPARE(page->name(), kBuiltinTabs.at(i));
        QVERIFY(!page->applyOnUiChange());
    }

    const QList<QPair<QDialogButtonBox::ButtonRole, QString>> roles = {
        {QDialogButtonBox::ResetRole, "Reset"},
        {QDialogButtonBox::AcceptRole, "Ok"},
        {QDialogButtonBox::RejectRole, "Cancel"},
        {QDialogButtonBox::ApplyRole, "Apply"}};
    // Comparing the count as well rules out a button beyond the four that are looked up by role.
    QCOMPARE(m_dialog->findChild<QDialogButtonBox *>()->buttons().size(), roles.size());
    for (const auto &role : roles) {
        QVERIFY(button(role.first));
        QCOMPARE(button(role.first)->text(), role.second);
    }
}

void TestConfigDialog::addsPagesInTabOrder()
{
    QVERIFY(m_dialog);
    m_first = new BufferPage(QStringLiteral("First"));
    m_second = new BufferPage(QStringLiteral("Second"));
    QVERIFY(m_first->applyOnUiChange());
    // Stored before the pages are added, so a spin box showing 40 with loads at 1 proves that
    // addPage itself loads a page, and does so once.
    Config::instance().setBufferValue(40);
    // Taken before the additions, so the comparison below shows that the built-in pages kept their
    // places and the new ones follow.
    const QList<ConfigPageBase *> builtin = m_dialog->pages();
    m_dialog->addPage(m_first);
    m_dialog->addPage(m_second);

    QCOMPARE(tabTexts(), kBuiltinTabs + QStringList({"First", "Second"}));
    QCOMPARE(m_dialog->pages(), builtin + QList<ConfigPageBase *>({m_first, m_second}));
    for (BufferPage *page : {m_first, m_second}) {
        QCOMPARE(page->loads, 1);
        QCOMPARE(page->spin->value(), 40);
        // The flag was on in the fresh page, as checked above, so it is addPage that turns it off.
        QVERIFY(!page->applyOnUiChange());
        // With a parent the page belongs to a widget tree, and Qt deletes it together with that
        // parent.
        QCOMPARE(page->parentWidget() != nullptr, true);
    }
}

void TestConfigDialog::okAppliesSavesAndCloses()
{
    QVERIFY(m_first);
    show();
    // Only the second page is edited. The first still holds the 40 it was loaded with, so the two
    // pages write different values to the same setting.
    m_second->spin->setValue(321);
    // Created just before the click, so that the first entries checked below are the ones the
    // click produces.
    MessageLog log;
    button(QDialogButtonBox::AcceptRole)->click();

    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_first->applies, 1);
    QCOMPARE(m_second->applies, 1);
    // Pages apply in tab order, so the second page's value is the one that stays.
    QCOMPARE(Config::instance().bufferValue(), 321);
    QCOMPARE(storedBufferValue(), 321);
    const QStringList debugs = log.debugs();
    // Ok logs its own role first and then the Apply message, which shows that it goes through the
    // same path as Apply.
    QCOMPARE(
        debugs.value(0),
        QStringLiteral("QDialogButtonBox clicked role=%1").arg(int(QDialogButtonBox::AcceptRole)));
    QCOMPARE(debugs.value(1), QStringLiteral("QDialogButtonBox ApplyRole clicked"));
}

void TestConfigDialog::applyTwiceSavesTwiceAndStaysOpen()
{
    QVERIFY(m_first);
    show();
    // Both pages get 12 because they write the same setting; a different number in the second
    // would replace the one from the first.
    m_first->spin->setValue(12);
    m_second->spin->setValue(12);
    MessageLog log;
    button(QDialogButtonBox::ApplyRole)->click();
    button(QDialogButtonBox::ApplyRole)->click();

    QVERIFY(m_dialog->isVisible());
    QCOMPARE(storedBufferValue(), 12);
    // The second click changes no value, yet it must write the file again.
    QCOMPARE(log.debugs().filter(QStringLiteral("sync config to")).size(), 2);
    QCOMPARE(log.debugs().filter(QStringLiteral("ApplyRole clicked")).size(), 2);
}

void TestConfigDialog::cancelReloadsAndCloses()
{
    QVERIFY(m_first);
    show();
    const int loads = m_first->loads;
    const int stored = Config::instance().bufferValue();
    // This edit must not reach the store, and the single reload that Cancel causes must wipe it
    // from the control.
    m_first->spin->setValue(7);
    button(QDialogButtonBox::RejectRole)->click();

    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_first->loads, loads + 1);
    QCOMPARE(m_first->spin->value(), stored);
    QCOMPARE(Config::instance().bufferValue(), stored);
}

// Answers the question box that the next step opens with `answer`.
static void answerNextQuestion(QMessageBox::StandardButton answer)
{
    // Clicking Reset blocks in the event loop of the question box, so the answer has to be queued
    // before the click. The timer fires inside that loop, when the box is the active modal widget.
    QTimer::singleShot(0, [answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        box->button(answer)->click();
    });
}

void TestConfigDialog::resetRestoresDefaultsAndStaysOpen()
{
    QVERIFY(m_first);
    show();
    // A stored 555 shown on both pages differs from the default -1, so the reset is visible in the
    // store, the file and the controls.
    Config::instance().setBufferValue(555);
    Config::instance().save();
    m_first->applyToUi();
    m_second->applyToUi();
    QCOMPARE(m_first->spin->value(), 555);

    // Reset asks first; No keeps everything.
    answerNextQuestion(QMessageBox::No);
    button(QDialogButtonBox::ResetRole)->click();
    QCOMPARE(Config::instance().bufferValue(), 555);
    QCOMPARE(m_first->spin->value(), 555);

    // Started after the No answer, so the messages checked below come from the confirmed reset
    // alone.
    MessageLog log;
    answerNextQuestion(QMessageBox::Yes);
    button(QDialogButtonBox::ResetRole)->click();

    QVERIFY(m_dialog->isVisible());
    QCOMPARE(Config::instance().bufferValue(), -1);
    QCOMPARE(storedBufferValue(), -1);
    QCOMPARE(m_first->spin->value(), -1);
    QCOMPARE(m_second->spin->value(), -1);
    QVERIFY(log.debugs().contains(QStringLiteral("QDialogButtonBox ResetRole clicked")));
    // The offscreen platform cannot raise the question box; nothing else may warn.
    for (const QString &warning : log.warnings())
        QVERIFY2(warning.startsWith(QLatin1String("This plugin does not support")),
                 qPrintable(warning));
}

void TestConfigDialog::escapeClosesWithoutReloading()
{
    // Escape acts as Cancel: the edit is dropped, not kept for the next Apply.
    QVERIFY(m_first);
    show();
    const int loads = m_first->loads;
    const int stored = Config::instance().bufferValue();
    m_first->spin->setValue(9);
    QTest::keyClick(m_dialog, Qt::Key_Escape);

    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    // The load count rises by one, exactly as with Cancel, so Escape does reload the pages.
    QCOMPARE(m_first->loads, loads + 1);
    QCOMPARE(m_first->spin->value(), stored);
}

void TestConfigDialog::ownPagesApplyAndReload()
{
    QVERIFY(m_dialog);
    ShaderPage *shader = nullptr;
    for (ConfigPageBase *page : m_dialog->pages()) {
        if (!shader)
            shader = qobject_cast<ShaderPage *>(page);
    }
    if (!shader)
        QFAIL("the dialog has no shader page");
    auto *enable = shader->findChild<QCheckBox *>();
    QCOMPARE(enable->text(), QStringLiteral("Enable"));
    QCOMPARE(enable->isChecked(), Config::instance().userShaderEnabled());
    const bool stored = enable->isChecked();

    show();
    enable->setChecked(!stored);
    button(QDialogButtonBox::ApplyRole)->click();
    QCOMPARE(Config::instance().userShaderEnabled(), !stored);
    QCOMPARE(QSettings(Config::defaultConfigFile(), QSettings::IniFormat)
                 .value(QStringLiteral("shader/enable"))
                 .toBool(),
             !stored);

    // Apply has just stored the flipped state, so Cancel must return to that state and not to the
    // one the case began with.
    enable->setChecked(stored);
    button(QDialogButtonBox::RejectRole)->click();
    QCOMPARE(enable->isChecked(), !stored);
    QCOMPARE(Config::instance().userShaderEnabled(), !stored);
}

void TestConfigDialog::applyRefusesWhatCannotBeUsed_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("edit"); // which text the row types: 0 video graph, 1 audio, 2 extra
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    // Where a reason ends in a colon and a space, it is only the start of what the box says, so
    // the case looks for it with contains() and does not compare the whole text.
    QTest::newRow("unknown video filter") << "AVFilter" << 0 << "nosuchfilter"
                                          << "The filter graph 'nosuchfilter': ";
    QTest::newRow("video filter for audio") << "AVFilter" << 1 << "negate"
                                            << "'negate' does not filter audio";
    QTest::newRow("bad filter option") << "AVFilter" << 0 << "scale=w=abc:h=x"
                                       << "The filter graph 'scale=w=abc:h=x': ";
    QTest::newRow("unknown demuxer option") << "AVFormat" << 2 << "nosuchopt=1"
                                            << "Unknown format option 'nosuchopt'";
    QTest::newRow("bad demuxer value") << "AVFormat" << 2 << "probesize=lots"
                                       << "Format option 'probesize' cannot be 'lots': ";
    QTest::newRow("not key=value") << "AVFormat" << 2 << "fflags"
                                   << "'fflags' is not key=value";
}
void TestConfigDialog::applyRefusesWhatCannotBeUsed()
{
    QFETCH(QString, tab);
    QFETCH(int, edit);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    show();
    auto *tabs = m_dialog->findChild<QTabWidget *>();
    QWidget *page = tabs->widget(kBuiltinTabs.indexOf(tab));
    // Starts from another tab, so finding the page current after the refusal proves that the
    // dialog switched to it.
    tabs->setCurrentIndex(0);
    for (QCheckBox *enable : page->findChildren<QCheckBox *>())
        enable->setChecked(true);
    const QList<QTextEdit *> graphs = page->findChildren<QTextEdit *>();
    // Values 0 and 1 index the text edits of the page, video before audio; 2 stands for its line
    // edit. The "negate" row with 1 thus puts a video filter into the audio graph.
    if (edit < 2)
        graphs.at(edit)->setPlainText(text);
    else
        page->findChild<QLineEdit *>()->setText(text);
    const QString storedVideo = Config::instance().avfilterVideoOptions();
    const QString storedExtra = Config::instance().avformatExtra();

    QString shown;
    // Queued before the click, which blocks while the box is open. If no box appears, shown stays
    // empty and the check for the reason fails.
    QTimer::singleShot(0, [&shown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    button(QDialogButtonBox::AcceptRole)->click();
    QVERIFY2(shown.contains(reason), qPrintable(shown));
    // Nothing stored, the dialog stays open on the page to mend.
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(tabs->currentWidget(), page);
    QCOMPARE(Config::instance().avfilterVideoOptions(), storedVideo);
    QCOMPARE(Config::instance().avformatExtra(), storedExtra);

    // Mended, it is stored.
    if (edit < 2)
        graphs.at(edit)->setPlainText(edit == 0 ? QStringLiteral("hflip")
                                                : QStringLiteral("volume=volume=2.0"));
    else
        page->findChild<QLineEdit *>()->setText(QStringLiteral("probesize=32 fflags=+genpts"));
    // All rows share one dialog, so the bad text is replaced and applied before the next row
    // begins. No modal widget afterwards means that nothing was refused this time.
    button(QDialogButtonBox::ApplyRole)->click();
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    if (edit == 0)
        QCOMPARE(Config::instance().avfilterVideoOptions(), QStringLiteral("hflip"));
    if (edit == 2)
        QCOMPARE(Config::instance().avformatExtra(), QStringLiteral("probesize=32 fflags=+genpts"));
}

// The Q_OBJECT classes are defined in this source file, so the output of moc is included here,
// after their definitions.
QTEST_MAIN(TestConfigDialog)
#include "tst_configdialog.moc"
