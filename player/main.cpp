// The entry point: options, logging, OpenGL flavour and translations, then the main window.
#include "AppEventFilter.h"
#include "CommandLineChecks.h"
#include "CommonOptions.h"
#include "Config.h"
#include "MainWindow.h"
#include "OpenGLBackend.h"
#include "PropertyEditor.h"
#include "QuitSignals.h"
#include "RasterStart.h"
#include "RendererNames.h"
#include "StartupPlan.h"
#include "load_qm.h"

#include <VeVU/AudioOutput.h>
#include <VeVU/Global.h>
#include <VeVU/VideoDecoder.h>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <clocale>
#include <memory>

namespace {

void listVideoDecoders()
{
    for (VeVU::VideoDecoderId *id = VeVU::VideoDecoder::next(); id;
         id = VeVU::VideoDecoder::next(id)) {
        std::unique_ptr<VeVU::VideoDecoder> decoder(VeVU::VideoDecoder::create(*id));
        if (!decoder)
            continue;
        PropertyEditor editor;
        editor.getProperties(decoder.get());
        printToStandardOutput(QStringLiteral("- %1:").arg(decoder->name()));
        printToStandardOutput(editor.buildOptions());
    }
}

bool asksForAudioOutputList(const QOptions &options)
{
    return options.value(QStringLiteral("ao")).toString().trimmed().toLower()
           == QLatin1String("help");
}

// Help and lists need no window and no display: they are answered before the application
// object exists. True when one was answered.
bool answerWithoutWindow(const QOptions &options)
{
    if (options.value(QStringLiteral("help")).toBool()) {
        printToStandardOutput(options.help());
        return true;
    }
    if (options.value(QStringLiteral("vd-list")).toBool()) {
        listVideoDecoders();
        return true;
    }
    if (asksForAudioOutputList(options)) {
        printToStandardOutput(VeVU::AudioOutput::backendsAvailable().join(QLatin1Char('\n')));
        return true;
    }
    return false;
}

QStringList registeredDecoderNames()
{
    QStringList names;
    for (VeVU::VideoDecoderId id : VeVU::VideoDecoder::registered())
        names.append(QString::fromLatin1(VeVU::VideoDecoder::name(id)));
    return names;
}

// The names of -vo, -ao and -vd checked: unknown ones are reported and dropped.
void checkNames(StartupPlan &plan)
{
    knownNames(QStringLiteral("vo"), {plan.rendererName}, rendererOptionNames());
    if (plan.hasAudioBackends)
        plan.audioBackends = knownNames(QStringLiteral("ao"), plan.audioBackends,
                                        VeVU::AudioOutput::backendsAvailable());
    plan.decoderNames =
        knownNames(QStringLiteral("vd"), plan.decoderNames, registeredDecoderNames());
}

// Size and place the window once, before it is shown, so that the window manager maps it
// where it belongs and on the screen.
void placeWindow(MainWindow &window, const StartupPlan &plan)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    // The frame is not known before the window manager has it: allow for a title bar.
    const QMargins frame(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    const QRect placed = plan.placement(window.pos(), available, frame);
    window.resize(placed.size()
                  - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    if (plan.hasX || plan.hasY || placed.topLeft() != plan.position(window.pos()))
        window.move(placed.topLeft());
}

// The frame's real size is known only once the window manager shows the window: a frame that
// came out wider than guessed is moved back onto the screen, once.
void keepFrameOnScreen(MainWindow &window)
{
    auto *poll = new QTimer(&window);
    auto tries = std::make_shared<int>(40);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, tries] {
        QWindow *handle = window.windowHandle();
        if ((!handle || !handle->isExposed()) && --*tries > 0)
            return;
        poll->deleteLater();
        QScreen *screen = window.screen();
        if (!screen || window.isFullScreen())
            return;
        const QRect available = screen->availableGeometry();
        QRect frame = window.frameGeometry();
        if (available.contains(frame) || frame.width() > available.width()
            || frame.height() > available.height())
            return;
        frame.moveRight(qMin(frame.right(), available.right()));
        frame.moveBottom(qMin(frame.bottom(), available.bottom()));
        frame.moveLeft(qMax(frame.left(), available.left()));
        frame.moveTop(qMax(frame.top(), available.top()));
        window.move(frame.topLeft());
    });
    poll->start(50);
}

void applyPlan(MainWindow &window, const StartupPlan &plan)
{
    if (plan.hasAudioBackends)
        window.setAudioBackends(plan.audioBackends);
    if (!plan.decoderNames.isEmpty())
        window.setVideoDecoderNames(plan.decoderNames);
}

void openCommandLineFiles(MainWindow &window, const QOptions &options, const StartupPlan &plan,
                          const QString &launchDir)
{
    if (options.option(QStringLiteral("file")).isSet())
        qDebug("-f set: %s", qPrintable(options.value(QStringLiteral("file")).toString()));
    QStringList files;
    for (const QString &file : plan.files) {
        // A file manager hands over file:// URLs (the desktop entry's %U): play them as paths.
        const QUrl url(file);
        files.append(url.isLocalFile() && file.startsWith(QLatin1String("file:"))
                         ? url.toLocalFile()
                         : absoluteMediaPath(file, launchDir));
    }
    window.openFiles(files);
}

} // namespace

int main(int argc, char *argv[])
{
    Config::setName(QStringLiteral("Player"));
    QOptions options = get_player_options();
    options.parse(argc, argv);
    do_common_options_before_qapp(options);
    if (answerWithoutWindow(options))
        return 0;
    qDebug("%s", qPrintable(VeVU::aboutVeVU_PlainText()));

    // Qt takes the OpenGL flavour while it creates the application object.
    QCoreApplication::setApplicationName(QStringLiteral("Player"));
    const QString executable = QString::fromLocal8Bit(argv[0]);
    set_opengl_backend(options.value(QStringLiteral("gl")).toString(), executable);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    StartupPlan plan = StartupPlan::fromOptions(options, arguments);
    startWithoutOpenGLFor(rendererId_from_opt_name(plan.rendererName));

    QApplication app(argc, argv);
    // The playback engine needs C numbers; set while the fewest threads run, since a change of
    // locale is not safe while others read it.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    qDebug() << QApplication::arguments();
    QApplication::setApplicationName(QStringLiteral("Player"));
    QApplication::setApplicationVersion(QStringLiteral("2.0"));
    const QString launchDir = QDir::currentPath();
    QDir::setCurrent(QApplication::applicationDirPath());
    do_common_options(options);
    // Reported once the log takes the messages.
    checkNames(plan);
    load_qm({QStringLiteral("player")}, options.value(QStringLiteral("language")).toString());
    VeVU::setFFmpegLogLevel(options.value(QStringLiteral("ffmpeg-log")).toByteArray());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/VeVU.svg")));

    MainWindow window;
    qDebug("vo: %s", qPrintable(plan.rendererName));
    window.setProperty("rendererId", rendererId_from_opt_name(plan.rendererName));
    window.setWindowTitle(QStringLiteral("KYR Player %1").arg(QStringLiteral("2.0")));
    placeWindow(window, plan);
    if (plan.fullScreen)
        window.showFullScreen();
    else
        window.show();
    keepFrameOnScreen(window);
    AppEventFilter appFilter(&window);
    app.installEventFilter(&appFilter);
    // Ended from outside, the player closes its window like a person would and saves.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, &QWidget::close);
    applyPlan(window, plan);
    window.setEngineIpcName(options.value(QStringLiteral("engine-ipc")).toString());
    openCommandLineFiles(window, options, plan, launchDir);
    return app.exec();
}
