// The entry point: options, logging, OpenGL flavour and translations, then the main window.
#include "AppEventFilter.h"
#include "CommonOptions.h"
#include "Config.h"
#include "MainWindow.h"
#include "OpenGLBackend.h"
#include "PropertyEditor.h"
#include "RendererNames.h"
#include "StartupPlan.h"
#include "load_qm.h"

#include <VeVU/Global.h>
#include <VeVU/VideoDecoder.h>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QStyleFactory>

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
        qDebug("- %s:", qPrintable(decoder->name()));
        qDebug("%s", qPrintable(editor.buildOptions()));
    }
}

void applyPlan(MainWindow &window, const StartupPlan &plan)
{
    window.resize(plan.size);
    window.move(plan.position(window.pos()));
    if (plan.fullScreen)
        window.showFullScreen();
    if (plan.hasAudioBackends)
        window.setAudioBackends(plan.audioBackends);
    if (!plan.decoderNames.isEmpty())
        window.setVideoDecoderNames(plan.decoderNames);
}

} // namespace

int main(int argc, char *argv[])
{
    qDebug("%s", qPrintable(VeVU::aboutVeVU_PlainText()));
    Config::setName(QStringLiteral("Player"));
    QOptions options = get_player_options();
    options.parse(argc, argv);
    do_common_options_before_qapp(options);
    if (options.value(QStringLiteral("vd-list")).toBool()) {
        listVideoDecoders();
        return 0;
    }

    // Qt reads the flavour while it creates the application object, so a flavour named by the
    // executable or the option is applied before; only the store's needs the application.
    const QString glOption = options.value(QStringLiteral("gl")).toString();
    const QString executable = QString::fromLocal8Bit(argv[0]);
    const QString earlyBackend = openGLBackendName(glOption, executable);
    applyOpenGLBackend(earlyBackend);

    QApplication app(argc, argv);
    // The playback engine needs C numbers; set while the fewest threads run, since a change of
    // locale is not safe while others read it.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    qDebug() << QApplication::arguments();
    QApplication::setApplicationName(QStringLiteral("Player"));
    const QString launchDir = QDir::currentPath();
    QDir::setCurrent(QApplication::applicationDirPath());
    do_common_options(options);
    if (earlyBackend.isEmpty())
        set_opengl_backend(glOption, executable);
    load_qm({QStringLiteral("player")}, options.value(QStringLiteral("language")).toString());
    VeVU::setFFmpegLogLevel(options.value(QStringLiteral("ffmpeg-log")).toByteArray());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/VeVU.svg")));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    MainWindow window;
    const StartupPlan plan = StartupPlan::fromOptions(options, arguments);
    qDebug("vo: %s", qPrintable(plan.rendererName));
    window.setProperty("rendererId", rendererId_from_opt_name(plan.rendererName));
    window.show();
    window.setWindowTitle(QStringLiteral("KYR Player %1").arg(QStringLiteral("2.0")));
    AppEventFilter appFilter(&window);
    app.installEventFilter(&appFilter);
    applyPlan(window, plan);
    if (options.option(QStringLiteral("file")).isSet())
        qDebug("-f set: %s", qPrintable(plan.file));
    if (!plan.file.isEmpty() || options.option(QStringLiteral("file")).isSet())
        window.play(absoluteMediaPath(plan.file, launchDir));
    return app.exec();
}
