// The renderers of the real main window under a window manager, driven through real X input:
// stay on top (key T), switching the renderer from the menu during playback, the X11 and XVideo
// renderers. Every result is read from the screen, the window manager's state or the player.
#include "DesktopInput.h"
#include "MainWindow.h"
#include "MessageBoxWatcher.h"
#include "MessageLog.h"
#include "TestClips.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoRenderer.h>

#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <clocale>
#include <functional>
#include <memory>

namespace {

constexpr int kWaitMs = 20000;
// The clip's colour (a blue that survives YUV and every renderer's scaling).
const QColor kClipColour(40, 90, 220);

bool isNear(QRgb pixel, const QColor &colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 40 && qAbs(qGreen(pixel) - colour.green()) < 40
           && qAbs(qBlue(pixel) - colour.blue()) < 40;
}

QString rendererName(VeVU::VideoRendererId id)
{
    return QString::fromLatin1(VeVU::VideoRenderer::name(id));
}

QAction *findEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The window manager's state of a top-level window (_NET_WM_STATE atoms), as xprop reads it.
QString windowManagerState(QWidget *window)
{
    QProcess process;
    process.start(
        QStandardPaths::findExecutable(QStringLiteral("xprop")),
        {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_STATE")});
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

class tst_RenderersDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void stayOnTopKeepsThePicture_data();
    void stayOnTopKeepsThePicture();
    void switchingDuringPlaybackPlaysOn_data();
    void switchingDuringPlaybackPlaysOn();
    void menuOffersWhatThisPlatformDraws();
    void xvideoIsRefusedAndTheCurrentRendererStays();
    void unavailableStartRendererFallsBack();

private:
    // Shows the window on the renderer, activates it through the window manager and plays the
    // clip until its picture is on the screen.
    bool startPlaying(VeVU::VideoRendererId id, const QString &clip);
    VeVU::AVPlayer *player() const { return m_window->findChild<VeVU::AVPlayer *>(); }
    VeVU::VideoRenderer *renderer() const
    {
        return dynamic_cast<VeVU::VideoRenderer *>(player()->renderer());
    }
    bool pictureShown() const
    {
        QWidget *video = renderer()->widget();
        const QImage screen = DesktopInput::screenOf(video);
        return !screen.isNull()
               && isNear(screen.pixel(screen.width() / 2, screen.height() / 2), kClipColour);
    }
    // The picture stays on the screen for a while, not only once.
    bool pictureStays()
    {
        for (int i = 0; i < 6; ++i) {
            if (!pictureShown())
                return false;
            QTest::qWait(150);
        }
        return true;
    }
    // Opens the options menu and its Renderer menu with the mouse, as a person does, runs `use`
    // on the open Renderer menu and closes the menus.
    bool withRendererMenu(const std::function<bool(QMenu *)> &use);
    bool clickEntry(QMenu *renderers, VeVU::VideoRendererId id);
    bool clickRenderer(VeVU::VideoRendererId id);

    QTemporaryDir m_dir;
    QString m_silentClip;
    QString m_audioClip;
    std::unique_ptr<MainWindow> m_window;
};

void tst_RenderersDesktop::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");
    QVERIFY(m_dir.isValid());
    const QString colour = QStringLiteral("color=c=0x%1:s=320x240:r=25:d=30")
                               .arg(kClipColour.rgb() & 0xffffff, 6, 16, QLatin1Char('0'));
    m_silentClip = m_dir.filePath(QStringLiteral("silent.mkv"));
    m_audioClip = m_dir.filePath(QStringLiteral("with audio.mkv"));
    QVERIFY(makeClip({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), colour,
                      QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-g"),
                      QStringLiteral("25")},
                     m_silentClip));
    QVERIFY(makeClip({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), colour,
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=30"), QStringLiteral("-c:v"),
                      QStringLiteral("mpeg4"), QStringLiteral("-g"), QStringLiteral("25"),
                      QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")},
                     m_audioClip));
}

void tst_RenderersDesktop::cleanup()
{
    m_window.reset();
    // Away from where the next window's controls will be: a move onto the point the pointer is
    // already at never reports done.
    static int corner = 0;
    QVERIFY(DesktopInput::moveTo(QPoint(2 + corner++ % 8, 2)));
}

bool tst_RenderersDesktop::startPlaying(VeVU::VideoRendererId id, const QString &clip)
{
    m_window = std::make_unique<MainWindow>();
    m_window->setProperty("rendererId", id);
    m_window->setAudioBackends({QStringLiteral("null")});
    m_window->move(100, 40);
    m_window->resize(480, 400);
    m_window->play(clip);
    if (!DesktopInput::activate(m_window.get()))
        return false;
    return QTest::qWaitFor([&] { return player() && player()->isPlaying(); }, kWaitMs)
           && QTest::qWaitFor([&] { return pictureShown(); }, kWaitMs);
}

bool tst_RenderersDesktop::withRendererMenu(const std::function<bool(QMenu *)> &use)
{
    auto *options = m_window->findChild<QMenu *>(QStringLiteral("optionsMenu"));
    QToolButton *button = nullptr;
    for (QToolButton *b : m_window->findChildren<QToolButton *>())
        if (b->menu() == options)
            button = b;
    if (!button)
        return false;
    // The menu runs a loop of its own until it closes: the steps run inside it.
    bool done = false;
    const QMetaObject::Connection shown = connect(options, &QMenu::aboutToShow, this, [&] {
        QTimer::singleShot(0, this, [&] {
            QAction *entry = findEntry(options, QStringLiteral("Renderer"));
            QMenu *renderers = entry->menu();
            // A menu takes the pointer's first move after it opened for no choice: the pointer
            // comes in two steps, as from a hand.
            const QPoint at = options->actionGeometry(entry).center();
            done = QTest::qWaitFor([&] { return options->isVisible(); }, 5000)
                   && DesktopInput::moveTo(options, at - QPoint(10, 4))
                   && DesktopInput::moveTo(options, at)
                   && QTest::qWaitFor([&] { return renderers->isVisible(); }, 5000)
                   && use(renderers);
            // The menus stay open after a click (several entries can be tried): close them.
            for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i)
                DesktopInput::key(QStringLiteral("Escape"));
        });
    });
    const bool clicked = DesktopInput::click(button);
    disconnect(shown);
    return clicked && QTest::qWaitFor([&] { return done; }, 10000);
}

bool tst_RenderersDesktop::clickEntry(QMenu *renderers, VeVU::VideoRendererId id)
{
    QAction *entry = findEntry(renderers, rendererName(id));
    const QPoint at = renderers->actionGeometry(entry).center();
    // Along the entry's row into the sub-menu, so that the pointer does not cross other entries
    // of the options menu.
    return DesktopInput::moveTo(renderers, QPoint(4, at.y())) && DesktopInput::click(renderers, at);
}

bool tst_RenderersDesktop::clickRenderer(VeVU::VideoRendererId id)
{
    return withRendererMenu([&](QMenu *renderers) { return clickEntry(renderers, id); });
}

void tst_RenderersDesktop::stayOnTopKeepsThePicture_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("gl") << VeVU::VideoRendererId_GLWidget2;
    QTest::newRow("opengl") << VeVU::VideoRendererId_OpenGLWidget;
    QTest::newRow("qt") << VeVU::VideoRendererId_Widget;
    QTest::newRow("x11") << VeVU::VideoRendererId_X11;
}

// Key T puts the window on top through the window manager and back; the picture stays.
void tst_RenderersDesktop::stayOnTopKeepsThePicture()
{
    QFETCH(int, id);
    QVERIFY(startPlaying(id, m_silentClip));
    QSignalSpy errors(player(), &VeVU::AVPlayer::error);
    QVERIFY(!windowManagerState(m_window.get()).contains(QLatin1String("_NET_WM_STATE_ABOVE")));

    QVERIFY(DesktopInput::key(QStringLiteral("t")));
    QTRY_VERIFY_WITH_TIMEOUT(
        windowManagerState(m_window.get()).contains(QLatin1String("_NET_WM_STATE_ABOVE")), 5000);
    QTest::qWait(500);
    QVERIFY2(pictureStays(), "the picture is gone after stay on top");
    const qint64 position = player()->position();
    QTRY_VERIFY_WITH_TIMEOUT(player()->position() > position + 400, 5000);

    QVERIFY(DesktopInput::key(QStringLiteral("t")));
    QTRY_VERIFY_WITH_TIMEOUT(
        !windowManagerState(m_window.get()).contains(QLatin1String("_NET_WM_STATE_ABOVE")), 5000);
    QTest::qWait(500);
    QVERIFY2(pictureStays(), "the picture is gone after leaving stay on top");
    QVERIFY(player()->isPlaying());
    QCOMPARE(errors.size(), 0);
}

void tst_RenderersDesktop::switchingDuringPlaybackPlaysOn_data()
{
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QList<int>>("renderers"); // the first to start on, then each switch
    const int gl = VeVU::VideoRendererId_GLWidget2;
    const int opengl = VeVU::VideoRendererId_OpenGLWidget;
    const int qt = VeVU::VideoRendererId_Widget;
    const int x11 = VeVU::VideoRendererId_X11;
    QTest::newRow("gl, qt, gl without audio") << false << QList<int>{gl, qt, gl};
    QTest::newRow("qt, opengl with audio") << true << QList<int>{qt, opengl};
    QTest::newRow("opengl, gl without audio") << false << QList<int>{opengl, gl};
    QTest::newRow("gl, x11, opengl with audio") << true << QList<int>{gl, x11, opengl};
}

// A switch in the Renderer menu keeps playing from where it was, with the picture on the new
// renderer: no error, no end of file, no run through the rest of the clip.
void tst_RenderersDesktop::switchingDuringPlaybackPlaysOn()
{
    QFETCH(bool, audio);
    QFETCH(QList<int>, renderers);
    MessageLog log;
    MessageBoxWatcher boxes; // a "Player error" box would wait for a person
    QVERIFY(startPlaying(renderers.first(), audio ? m_audioClip : m_silentClip));
    QSignalSpy errors(player(), &VeVU::AVPlayer::error);
    QSignalSpy stops(player(), &VeVU::AVPlayer::stopped);
    QTRY_VERIFY_WITH_TIMEOUT(player()->position() > 1000, kWaitMs);

    for (int i = 1; i < renderers.size(); ++i) {
        const qint64 before = player()->position();
        QVERIFY(clickRenderer(renderers.at(i)));
        QCOMPARE(renderer()->id(), renderers.at(i));
        QTRY_VERIFY_WITH_TIMEOUT(pictureShown(), kWaitMs);
        QVERIFY2(pictureStays(), qPrintable(rendererName(renderers.at(i))));
        // Playing on from about the same place, at the clip's own pace.
        QTRY_VERIFY_WITH_TIMEOUT(player()->position() > before + 300, kWaitMs);
        QVERIFY2(player()->position() < before + 8000,
                 qPrintable(QStringLiteral("%1 ms after a switch at %2 ms")
                                .arg(player()->position())
                                .arg(before)));
        QVERIFY(player()->isPlaying());
    }
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(stops.size(), 0);
    QCOMPARE(errors.size(), 0);
    for (const QString &warning : log.warnings())
        QVERIFY2(!warning.contains(QLatin1String("initialization failed")), qPrintable(warning));
}

// Direct2D and GDI are shown but cannot be chosen here; every other entry can.
void tst_RenderersDesktop::menuOffersWhatThisPlatformDraws()
{
    QVERIFY(startPlaying(VeVU::VideoRendererId_GLWidget2, m_silentClip));
    QStringList enabled;
    QStringList disabled;
    QAction *gdi = nullptr;
    QVERIFY(withRendererMenu([&](QMenu *renderers) {
        for (QAction *action : renderers->actions())
            (action->isEnabled() ? enabled : disabled).append(action->text());
        gdi = findEntry(renderers, rendererName(VeVU::VideoRendererId_GDI));
        // A click on a disabled entry changes nothing.
        return clickEntry(renderers, VeVU::VideoRendererId_GDI);
    }));
    QCOMPARE(disabled, (QStringList{rendererName(VeVU::VideoRendererId_Direct2D),
                                    rendererName(VeVU::VideoRendererId_GDI)}));
    QCOMPARE(enabled.size(), 6);
    QCOMPARE(renderer()->id(), VeVU::VideoRendererId_GLWidget2);
    QVERIFY(!gdi->isChecked());
    QVERIFY(pictureStays());
}

// Xvfb offers the XVideo extension without an adaptor: the XVideo renderer is refused with
// the reason, and the renderer in use plays on.
void tst_RenderersDesktop::xvideoIsRefusedAndTheCurrentRendererStays()
{
    QVERIFY(startPlaying(VeVU::VideoRendererId_Widget, m_silentClip));
    MessageBoxWatcher boxes;
    QVERIFY(clickRenderer(VeVU::VideoRendererId_XV));
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QLatin1String("XVideo"))
                 && boxes.texts.first().contains(QLatin1String("adaptor")),
             qPrintable(boxes.texts.first()));
    QCOMPARE(renderer()->id(), VeVU::VideoRendererId_Widget);
    QVERIFY(pictureStays());
    QVERIFY(player()->isPlaying());
}

// Asked for XVideo at start-up (-vo xv), the player says why not and plays on the default
// renderer.
void tst_RenderersDesktop::unavailableStartRendererFallsBack()
{
    MessageBoxWatcher boxes;
    m_window = std::make_unique<MainWindow>();
    m_window->setProperty("rendererId", VeVU::VideoRendererId_XV);
    m_window->setAudioBackends({QStringLiteral("null")});
    m_window->resize(480, 400);
    m_window->play(m_silentClip);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_COMPARE(boxes.texts.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(player()->isPlaying(), kWaitMs);
    QCOMPARE(renderer()->id(), VeVU::VideoRendererId_GLWidget2);
    QTRY_VERIFY_WITH_TIMEOUT(pictureShown(), kWaitMs);
    QVERIFY2(boxes.texts.first().contains(QLatin1String("adaptor")),
             qPrintable(boxes.texts.first()));
    QVERIFY(pictureStays());
}

QTEST_MAIN(tst_RenderersDesktop)
#include "tst_renderers_desktop.moc"
