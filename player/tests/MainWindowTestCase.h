/*
 * Gives a test class a freshly built window for a case and the steps to bring it to playback.
 * initTestCase makes the shared clip once, init builds the window and picks its outputs, and
 * cleanup destroys it. In between, a case calls startWindow first and startPlaying afterwards,
 * because startPlaying uses the player that startWindow waits for. The accessors look objects up
 * in the current window on each call, so their results must not be kept beyond cleanup.
 */
#pragma once

// What the main window's offscreen test programs share: the fixture (a window with the QPainter
// renderer, the real engine with audio output "null", a two-second blue clip with two audio
// tracks) and the helpers that find menu entries and close message boxes.
#include "MainWindow.h"
#include "MessageBoxWatcher.h"
#include "PlayList.h"
#include "Slider.h"
#include "TestClips.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoRenderer.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <clocale>
#include <memory>

constexpr int kWaitMs = 15000;

inline QAction *findEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        // The comparison is exact, so a mnemonic "&" in an entry's text must be part of the text
        // searched for.
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

inline QMenu *subMenu(QWidget *window, const QString &title)
{
    QAction *entry = findEntry(window->findChild<QMenu *>(QStringLiteral("optionsMenu")), title);
    // Null means either that no entry has this title or that the entry opens no sub-menu.
    return entry ? entry->menu() : nullptr;
}

inline QStringList checkedEntries(QMenu *menu)
{
    QStringList checked;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            checked.append(action->text());
    }
    return checked;
}

// The base of the test classes: a new window before each case, gone after it.
class MainWindowTestCase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest finds these three by name, so a derived class that declares a slot with the same name
    // replaces the one here instead of adding to it.
    void initTestCase();
    void init();
    void cleanup();

protected:
    PlayList *emptyPlayList();
    QString shortClip(const QString &name);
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
    // Declared after m_dir and so destroyed before it: a window still alive at the end goes before
    // the directory with its clips is removed.
    std::unique_ptr<MainWindow> m_window;
};

inline void MainWindowTestCase::initTestCase()
{
    // On Unix, QApplication takes over the user's locale, where the decimal sign may be a comma;
    // this brings back the point for the C number functions.
    std::setlocale(LC_NUMERIC, "C");
    QVERIFY(m_dir.isValid());
    // The three -map options are needed for the second tone: by default ffmpeg puts just one audio
    // stream into its output.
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

inline void MainWindowTestCase::init()
{
    m_window = std::make_unique<MainWindow>();
    m_window->setProperty("rendererId", VeVU::VideoRendererId_Widget);
    m_window->setAudioBackends({QStringLiteral("null")});
}

inline void MainWindowTestCase::cleanup()
{
    m_window.reset();
}

inline void MainWindowTestCase::startWindow()
{
    m_window->resize(480, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The player may not exist yet when the window is exposed, hence the retry.
    QTRY_VERIFY(player());
}

inline void MainWindowTestCase::startPlaying(const QString &file)
{
    m_window->play(file);
    // A timeout ends this helper but not its caller; a test that must stop there has to check
    // QTest::currentTestFailed().
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying() && timeSlider()->isEnabled(), kWaitMs);
}

inline QString MainWindowTestCase::shortClip(const QString &name)
{
    const QString path = m_dir.filePath(name);
    // A clip is made once per name and then reused by later cases, as m_dir outlives the single
    // window.
    if (!QFile::exists(path))
        makeClip({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("color=c=red:s=64x48:r=25:d=0.6"), QStringLiteral("-c:v"),
                  QStringLiteral("mpeg4")},
                 path);
    return path;
}

inline PlayList *MainWindowTestCase::emptyPlayList()
{
    auto *list = m_window->findChild<PlayList *>(QStringLiteral("playList"));
    // A load still under way has to finish first, or its entries could arrive after the list was
    // cleared.
    if (list->isLoading())
        QSignalSpy(list, &PlayList::loaded).wait(kWaitMs);
    list->clearItems();
    return list;
}
