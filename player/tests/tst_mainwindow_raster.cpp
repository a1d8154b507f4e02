// The main window of a program started for the QPainter renderer, whose widgets are raster only
// (as the entry point makes them for a renderer without OpenGL): the Renderer menu says which
// renderer needs a restart, and the gl renderer chosen there still shows the picture.
#include "DesktopInput.h"
#include "MainWindow.h"
#include "RasterStart.h"

#include <VeVU/AVPlayer.h>
#include <VeVU/VideoRenderer.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

bool openGLDriverLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = maps.readAll();
    for (const char *library : {"swrast_dri", "libgallium", "libLLVM", "libGLX_mesa"})
        if (text.contains(library))
            return true;
    return false;
}

QMenu *menuTitled(QWidget *window, const QString &title)
{
    for (QMenu *menu : window->findChildren<QMenu *>())
        if (menu->title() == title)
            return menu;
    return nullptr;
}

QAction *entryStartingWith(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text().startsWith(text))
            return action;
    return nullptr;
}

// Opens `menu` as a person does: its entry in the menu it belongs to is clicked.
bool openSubmenu(QMenu *parent, QMenu *menu)
{
    const QRect entry = parent->actionGeometry(menu->menuAction());
    return DesktopInput::click(parent, entry.center())
           && QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000);
}

bool isRed(const QImage &image)
{
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

} // namespace

class tst_MainWindowRaster : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rendererMenuAfterARasterStart()
    {
        QTemporaryDir dir;
        const QString clip = dir.filePath(QStringLiteral("red.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=red:s=320x240:r=25:d=30"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"), clip});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

        MainWindow window;
        window.setProperty("rendererId", VeVU::VideoRendererId_Widget);
        window.resize(480, 360);
        QSignalSpy ready(&window, &MainWindow::ready);
        QVERIFY(DesktopInput::activate(&window));
        QVERIFY(ready.count() > 0 || ready.wait(10000));
        QVERIFY(!openGLDriverLoaded());

        // The options menu as its button shows it (popped up without the button's modal
        // loop, which would hold this test), then its Renderer entry clicked.
        QToolButton *optionsButton = nullptr;
        for (QToolButton *button : window.findChildren<QToolButton *>())
            if (button->menu())
                optionsButton = button;
        if (!optionsButton)
            QFAIL("no button with a menu");
        QMenu *options = optionsButton->menu();
        options->popup(optionsButton->mapToGlobal(QPoint(0, 0)), options->actions().first());
        QTRY_VERIFY_WITH_TIMEOUT(options->isVisible(), 5000);
        QMenu *renderers = menuTitled(&window, QStringLiteral("Renderer"));
        QVERIFY(renderers);
        QVERIFY(openSubmenu(options, renderers));

        // The renderer composed with OpenGL into the window says it needs a restart and cannot
        // be chosen; the one with a window of its own can.
        QAction *composed = entryStartingWith(renderers, QStringLiteral("OpenGLWidget"));
        QAction *direct = entryStartingWith(renderers, QStringLiteral("GLWidget2"));
        QVERIFY(composed && direct);
        QCOMPARE(composed->text(), QStringLiteral("OpenGLWidget (needs a restart)"));
        QVERIFY(!composed->isEnabled());
        QCOMPARE(direct->text(), QStringLiteral("GLWidget2"));
        QVERIFY(direct->isEnabled());

        QVERIFY(DesktopInput::click(renderers, renderers->actionGeometry(direct).center()));
        QTRY_VERIFY_WITH_TIMEOUT(direct->isChecked(), 5000);
        QVERIFY(DesktopInput::key(QStringLiteral("Escape")));
        QVERIFY(DesktopInput::key(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!options->isVisible(), 5000);

        VeVU::AVPlayer *player = window.findChild<VeVU::AVPlayer *>();
        QVERIFY(player && player->renderer());
        QWidget *video = player->renderer()->widget();
        QCOMPARE(video->metaObject()->className(), "VeVU::DirectOpenGLRenderer");
        QSignalSpy shown(player, &VeVU::AVPlayer::frameShown);
        window.play(clip);
        QVERIFY(shown.wait(20000));
        QTRY_VERIFY_WITH_TIMEOUT(isRed(DesktopInput::screenOf(video)), 10000);
        QVERIFY(openGLDriverLoaded()); // loaded for the window that needs it, only now
    }
};

int main(int argc, char *argv[])
{
    // As the program starts for -vo qt.
    startWithoutOpenGLFor(VeVU::VideoRendererId_Widget);
    QApplication app(argc, argv);
    tst_MainWindowRaster test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_raster.moc"
