/*
 * Drives the settings dialog with real pointer and keyboard input and compares what it shows with
 * what Config holds. initTestCase creates the main window and opens the dialog through its menu;
 * the tests share both, and those that need the dialog visible open it again if an earlier one
 * closed it. Menus and message boxes run nested event loops, so repeating timers started
 * beforehand answer them from inside. Input arrives asynchronously, which is why most results are
 * awaited with the QTRY macros.
 */
#include "Config.h"
#include "ConfigDialog.h"
#include "DecoderItemWidget.h"
#include "DesktopInput.h"
#include "MainWindow.h"
#include "ShaderPage.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoRenderer.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <clocale>
#include <memory>

using namespace DesktopInput;

namespace {

// A click where the pointer already is would wait for a move that never comes: step aside.
bool clickOn(QWidget *widget, QPoint local = QPoint(-1, -1))
{
    // The default point (-1, -1) stands for the centre of the widget.
    if (local == QPoint(-1, -1))
        local = widget->rect().center();
    const QPoint target = widget->mapToGlobal(local);
    if (QCursor::pos() == target && !moveTo(target + QPoint(1, 1)))
        return false;
    return click(widget, local);
}

// A check box is hit on its box or its text, not in the empty room to their right.
bool clickCheckBox(QCheckBox *box)
{
    return clickOn(box, QPoint(8, box->height() / 2));
}

} // namespace

// The settings dialog as a person meets it: opened from the real main window's menu, driven
// with real X input, closed through the keyboard and the window manager.
class tst_SettingsDesktop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void opensAsAChildOfTheWindow();
    void everyTabHasOneSizeAndShowsEveryLabel();
    void closingWithoutApplyDropsTheEdit_data();
    void closingWithoutApplyDropsTheEdit();
    void cancelKeepsAnUncheckedDecoder();
    void resetAsksFirst();
    void donateFollowsItsSetting();
    void applyRefusesAShaderThatDoesNotCompile();

private:
    bool openDialog();
    QPushButton *button(QDialogButtonBox::ButtonRole role) const;
    QCheckBox *shaderEnable() const;
    QTabWidget *tabs() const { return m_dialog->findChild<QTabWidget *>(); }
    void showTab(const QString &name);
    static bool closeThroughWindowManager(QWidget *window);

    std::unique_ptr<MainWindow> m_window;
    // Belongs to the main window, so it is not deleted here and must not be used once m_window is
    // reset. openDialog looks it up anew on each successful pass through the menu.
    ConfigDialog *m_dialog = nullptr;
};

void tst_SettingsDesktop::initTestCase()
{
    // On Unix QApplication takes the locale from the environment, so the decimal separator is set
    // back to a point once the application exists.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName(QStringLiteral("Player"));
    Config::setName(QStringLiteral("Player"));
    m_window = std::make_unique<MainWindow>();
    m_window->setProperty("rendererId", VeVU::VideoRendererId_Widget);
    m_window->resize(640, 360);
    QVERIFY(activate(m_window.get()));
    QTRY_VERIFY(m_window->findChild<VeVU::AVPlayer *>());
    QVERIFY(openDialog());
}

void tst_SettingsDesktop::cleanupTestCase()
{
    m_window.reset();
}

// Menu button, then its "Setup" entry, with the mouse.
bool tst_SettingsDesktop::openDialog()
{
    QToolButton *menuButton = nullptr;
    // The loop runs on after a match, so the last visible button that has a menu wins.
    for (QToolButton *candidate : m_window->findChildren<QToolButton *>()) {
        if (candidate->menu() && candidate->isVisible())
            menuButton = candidate;
    }
    if (!menuButton || !activate(m_window.get()))
        return false;
    QMenu *menu = menuButton->menu();
    QAction *setup = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QLatin1String("Setup"))
            setup = action;
    }
    if (!setup)
        return false;
    // The menu runs its own event loop from the press: its entry is clicked from inside it.
    QTimer entry;
    // The lambda captures locals by reference, which holds because the timer is a local too and
    // cannot fire after this function has returned.
    connect(&entry, &QTimer::timeout, this, [&] {
        if (!menu->isVisible())
            return;
        // Stopped before the click so that no second click can follow, and so that an inactive
        // timer tells the loop below that the entry was reached.
        entry.stop();
        clickOn(menu, menu->actionGeometry(setup).center());
    });
    entry.start(50);
    if (!clickOn(menuButton))
        return false;
    // Up to 200 waits of 50 ms give the menu about ten seconds to show and be clicked.
    for (int i = 0; i < 200 && entry.isActive(); ++i)
        QTest::qWait(50);
    m_dialog = m_window->findChild<ConfigDialog *>();
    if (!m_dialog || !QTest::qWaitForWindowExposed(m_dialog))
        return false;
    return activate(m_dialog);
}

// Takes the first button with the role. The result is null if there is none or if the match is not
// a QPushButton; callers pass it straight to clickOn, so the role has to exist in the dialog.
QPushButton *tst_SettingsDesktop::button(QDialogButtonBox::ButtonRole role) const
{
    auto *box = m_dialog->findChild<QDialogButtonBox *>();
    for (QAbstractButton *candidate : box->buttons()) {
        if (box->buttonRole(candidate) == role)
            return qobject_cast<QPushButton *>(candidate);
    }
    return nullptr;
}

// Returns the first check box found on the shader page, so one placed ahead of it would be taken
// instead.
QCheckBox *tst_SettingsDesktop::shaderEnable() const
{
    for (ConfigPageBase *page : m_dialog->pages()) {
        if (auto *shader = qobject_cast<ShaderPage *>(page))
            return shader->findChild<QCheckBox *>();
    }
    return nullptr;
}

// The QtTest macros return from the function they stand in, hence the void result. A failure here
// marks the test as failed but ends only this helper.
void tst_SettingsDesktop::showTab(const QString &name)
{
    QTabBar *bar = tabs()->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabText(i) == name) {
            if (tabs()->currentIndex() != i)
                QVERIFY(clickOn(bar, bar->tabRect(i).center()));
            QTRY_COMPARE(tabs()->currentIndex(), i);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no tab ") + name));
}

bool tst_SettingsDesktop::closeThroughWindowManager(QWidget *window)
{
    // _NET_CLOSE_WINDOW: what the title bar's close button asks of the window manager.
    QProcess wmctrl;
    // The -i switch makes wmctrl read its argument as a window id instead of a title. The id is
    // written in base 16: 255 would be passed as 0xff.
    wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"),
                                            QStringLiteral("0x%1").arg(window->winId(), 0, 16)});
    // Success means that wmctrl ran and ended with code 0; the caller still has to wait until the
    // window is gone.
    return wmctrl.waitForFinished(10000) && wmctrl.exitCode() == 0;
}

void tst_SettingsDesktop::opensAsAChildOfTheWindow()
{
    QCOMPARE(m_dialog->parentWidget(), m_window.get());
    // The window manager sees it as the main window's dialog: no task-bar entry of its own.
    QProcess xprop;
    // The id goes in as a decimal number, but xprop prints window ids in hexadecimal, so the
    // answer is searched for the 0x form.
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(m_dialog->winId()),
                                          QStringLiteral("WM_TRANSIENT_FOR")});
    QVERIFY(xprop.waitForFinished(10000));
    const QString transientFor = QString::fromLatin1(xprop.readAll());
    QVERIFY2(transientFor.contains(QStringLiteral("0x%1").arg(m_window->winId(), 0, 16)),
             qPrintable(transientFor));
}

void tst_SettingsDesktop::everyTabHasOneSizeAndShowsEveryLabel()
{
    QTabBar *bar = tabs()->tabBar();
    // The frame size before the first switch is the measure for all tabs; a page that makes the
    // dialog grow or shrink fails the comparison.
    const QSize size = m_dialog->frameGeometry().size();
    for (int i = 0; i < bar->count(); ++i) {
        showTab(bar->tabText(i));
        // Gives a resize caused by the new page time to arrive.
        QTest::qWait(50);
        QCOMPARE(m_dialog->frameGeometry().size(), size);
        // All tab rectangles are checked again on each page, since selecting a tab can scroll the
        // bar.
        for (int j = 0; j < bar->count(); ++j)
            QVERIFY2(bar->rect().contains(bar->tabRect(j)), qPrintable(bar->tabText(j)));
        // QTabBar has its scroll arrows as QToolButton children and shows them when the tabs do
        // not fit.
        for (QToolButton *arrow : bar->findChildren<QToolButton *>())
            QVERIFY(!arrow->isVisible());
        // The page itself is not cut either.
        QWidget *page = tabs()->currentWidget();
        QVERIFY2(page->width() >= page->minimumSizeHint().width()
                     && page->height() >= page->minimumSizeHint().height(),
                 qPrintable(bar->tabText(i)));
    }
}

void tst_SettingsDesktop::closingWithoutApplyDropsTheEdit_data()
{
    QTest::addColumn<QString>("how");
    // The test matches Escape and Cancel by these strings; another value goes through the window
    // manager.
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("title bar close") << "window manager";
    QTest::newRow("Cancel") << "Cancel";
}
void tst_SettingsDesktop::closingWithoutApplyDropsTheEdit()
{
    QFETCH(QString, how);
    if (!m_dialog->isVisible())
        QVERIFY(openDialog());
    showTab(QStringLiteral("Shader"));
    // The test works from either stored value: with false stored, one click must show true, and
    // after closing both the box and the store must be false.
    const bool stored = Config::instance().userShaderEnabled();
    QCheckBox *enable = shaderEnable();
    QVERIFY(clickCheckBox(enable));
    QTRY_COMPARE(enable->isChecked(), !stored);

    if (how == QLatin1String("Escape"))
        QVERIFY(key(QStringLiteral("Escape")));
    else if (how == QLatin1String("Cancel"))
        QVERIFY(clickOn(button(QDialogButtonBox::RejectRole)));
    else
        QVERIFY(closeThroughWindowManager(m_dialog));
    QTRY_VERIFY(!m_dialog->isVisible());

    // The check box is looked up again after reopening, so the old pointer is not relied on.
    QVERIFY(openDialog());
    QCOMPARE(shaderEnable()->isChecked(), stored);
    // A later Apply must not store the dropped edit.
    QVERIFY(clickOn(button(QDialogButtonBox::ApplyRole)));
    QCOMPARE(Config::instance().userShaderEnabled(), stored);
}

void tst_SettingsDesktop::cancelKeepsAnUncheckedDecoder()
{
    if (!m_dialog->isVisible())
        QVERIFY(openDialog());
    showTab(QStringLiteral("Decoder"));
    const QStringList stored = Config::instance().decoderPriorityNames();
    DecoderConfigPage::DecoderItemWidget *checked = nullptr;
    for (auto *row : m_dialog->findChildren<DecoderConfigPage::DecoderItemWidget *>()) {
        if (!checked && row->isChecked())
            checked = row;
    }
    QVERIFY(checked);
    QCheckBox *box = checked->findChild<QCheckBox *>();
    QVERIFY(clickCheckBox(box));
    QTRY_VERIFY(!checked->isChecked());
    QVERIFY(clickOn(button(QDialogButtonBox::RejectRole)));
    QTRY_VERIFY(!m_dialog->isVisible());
    QVERIFY(openDialog());
    // This is the row found before the close, so the test relies on the rows outliving it.
    QVERIFY(checked->isChecked());
    QCOMPARE(Config::instance().decoderPriorityNames(), stored);
}

void tst_SettingsDesktop::resetAsksFirst()
{
    if (!m_dialog->isVisible())
        QVERIFY(openDialog());
    // The question runs its own event loop: it is answered from inside it.
    const auto answerWith = [this](QMessageBox::StandardButton answer) {
        // Lives on the heap because it fires after this lambda has returned. It deletes itself
        // once the question is there to be answered, and otherwise goes with the test object.
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, answer] {
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!question || !question->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            activate(question);
            clickOn(question->button(answer));
        });
        timer->start(50);
    };
    // 77 differs from the -1 expected after a reset, so the two answers can be told apart: No
    // keeps 77, Yes gives -1.
    Config::instance().setBufferValue(77);
    Config::instance().save();
    // The timer has to be running before the click, since the question blocks in its own loop once
    // it is open.
    answerWith(QMessageBox::No);
    QVERIFY(clickOn(button(QDialogButtonBox::ResetRole)));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(Config::instance().bufferValue(), 77);

    answerWith(QMessageBox::Yes);
    QVERIFY(clickOn(button(QDialogButtonBox::ResetRole)));
    QTRY_COMPARE(Config::instance().bufferValue(), -1);
    QVERIFY(m_dialog->isVisible());
}

void tst_SettingsDesktop::donateFollowsItsSetting()
{
    QToolButton *menuButton = nullptr;
    for (QToolButton *candidate : m_window->findChildren<QToolButton *>()) {
        if (candidate->menu() && candidate->isVisible())
            menuButton = candidate;
    }
    if (!menuButton)
        QFAIL("no visible button with a menu");
    // Searches the menu on each call and gives null if the entry is missing, so its presence is
    // checked before its visibility.
    auto donate = [menuButton]() -> QAction * {
        for (QAction *action : menuButton->menu()->actions()) {
            if (action->text() == QLatin1String("Donate"))
                return action;
        }
        return nullptr;
    };
    QVERIFY(donate());
    QVERIFY(!donate()->isVisible());
    // The test runs no event loop between the setter and the check, so the entry has to follow the
    // setting at once.
    Config::instance().setDonationUrl(QStringLiteral("https://example.org/give"));
    QVERIFY(donate()->isVisible());
    Config::instance().setDonationUrl(QString());
    QVERIFY(!donate()->isVisible());
}

void tst_SettingsDesktop::applyRefusesAShaderThatDoesNotCompile()
{
    if (!m_dialog->isVisible())
        QVERIFY(openDialog());
    showTab(QStringLiteral("Shader"));
    QCheckBox *enable = shaderEnable();
    if (!enable->isChecked())
        QVERIFY(clickCheckBox(enable));
    QTRY_VERIFY(enable->isChecked());
    const QString storedPost = Config::instance().fragPostProcess();
    QList<QTextEdit *> edits = tabs()->currentWidget()->findChildren<QTextEdit *>();
    // The last text editor on the page is taken as the one whose text is stored as
    // fragPostProcess.
    QTextEdit *post = edits.last();
    QVERIFY(clickOn(post));
    // Selects the existing text so that the typed line replaces it.
    QVERIFY(key(QStringLiteral("ctrl+a")));
    QVERIFY(type(QStringLiteral("gl_FragColor.rgb = nosuch;")));
    // Typed keys arrive as events, so the dialog is told to accept only after the last one is in.
    QTRY_COMPARE(post->toPlainText(), QStringLiteral("gl_FragColor.rgb = nosuch;"));

    QString shown;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped first, so that the box is answered once; its text is read before done closes it.
        answer.stop();
        shown = box->text();
        box->done(QMessageBox::Ok);
    });
    answer.start(50);
    // An accept button is meant to close its dialog, which makes it the stricter check that a
    // refusal keeps the dialog open.
    QVERIFY(clickOn(button(QDialogButtonBox::AcceptRole)));
    QTRY_VERIFY(!shown.isEmpty());
    QVERIFY2(shown.startsWith(QLatin1String("The shader does not compile:")), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String("nosuch")), qPrintable(shown));
    // Nothing was stored and the dialog stays open on the shader.
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(Config::instance().fragPostProcess(), storedPost);

    // A shader that compiles is stored.
    QVERIFY(clickOn(post));
    QVERIFY(key(QStringLiteral("ctrl+a")));
    QVERIFY(type(QStringLiteral("gl_FragColor.rgb = gl_FragColor.bgr;")));
    QTRY_COMPARE(post->toPlainText(), QStringLiteral("gl_FragColor.rgb = gl_FragColor.bgr;"));
    QVERIFY(clickOn(button(QDialogButtonBox::ApplyRole)));
    QTRY_COMPARE(Config::instance().fragPostProcess(),
                 QStringLiteral("gl_FragColor.rgb = gl_FragColor.bgr;"));
}

QTEST_MAIN(tst_SettingsDesktop)
#include "tst_settings_desktop.moc"
