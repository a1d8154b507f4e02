/*
 * Builds the tables of command-line options and carries out those that matter at startup. The
 * player's table starts from the common one and adds its own group. Once a table has been parsed,
 * do_common_options acts on it in a fixed order: help, which ends the process, then the log file,
 * then the log level. The level is passed on through the environment variable VEVU_LOG, not
 * through a call.
 */
#include "CommonOptions.h"

#include "CommandLineChecks.h"
#include "Config.h"
#include "Logger.h"
#include "appDataDir.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>

QOptions get_common_options()
{
    // Built on the first call and kept for the life of the process; callers get it by value.
    static const QOptions options =
        QOptions()
            .addDescription(QStringLiteral("Options for VeVU players"))
            .add(QStringLiteral("common options"))(QStringLiteral("help,h"),
                                                   QStringLiteral("print this"))(
                QStringLiteral("ao"), QString(),
                QStringLiteral(
                    "audio output. Can be ordered combination of available backends (-ao help). "
                    "Leave empty to use the default setting. Set 'null' to disable audio."))(
                QStringLiteral("-egl"), QStringLiteral("Use EGL. Only works for Qt>=5.5+XCB"))(
                QStringLiteral("-gl"), QOption::SingleValue,
                QStringLiteral(
                    "OpenGL backend for Qt>=5.4(windows). can be 'desktop', 'opengles' and "
                    "'software'"))(QStringLiteral("x"), 0, QString())(
                QStringLiteral("y"), 0, QStringLiteral("y"))(QStringLiteral("-width"), 800,
                                                             QStringLiteral("width of player"))(
                QStringLiteral("height"), 450, QStringLiteral("height of player"))(
                QStringLiteral("fullscreen"),
                QStringLiteral("fullscreen"))(QStringLiteral("decoder"), QStringLiteral("FFmpeg"),
                                              QStringLiteral("use a given decoder"))(
                QStringLiteral("decoders,-vd"), QStringLiteral("cuda;vaapi;vda;dxva;cedarv;ffmpeg"),
                QStringLiteral("decoder name list in priority order separated by ';'"))(
                QStringLiteral("file,f"), QString(), QStringLiteral("file or url to play"))(
                QStringLiteral("language"), QString(),
                QStringLiteral("language on UI. can be 'system' and locale name e.g. zh_CN"))(
                QStringLiteral("log"), QString(),
                QStringLiteral(
                    "log level. can be 'off', 'fatal', 'critical', 'warning', 'debug', 'all'"))(
                QStringLiteral("logfile"), QStringLiteral("log-%1.txt"),
                QStringLiteral("log to file. Set empty to disable log file (-logfile '')"));
    return options;
}

QOptions get_player_options()
{
    // The extra group goes into this local object, and the static table is const, so programs that
    // ask for the common options alone do not see the player's.
    QOptions options = get_common_options();
    options.add(QStringLiteral("player options"))(
        QStringLiteral("ffmpeg-log"), QString(),
        QStringLiteral("ffmpeg log level. can be: quiet, panic, fatal, error, warn, info, verbose, "
                       "debug. this can override env 'VEVU_FFMPEG_LOG'"))(
        QStringLiteral("vd-list"), QStringLiteral("List video decoders and their properties"))(
        QStringLiteral("-vo"), QStringLiteral("gl"),
        QStringLiteral("video renderer engine. can be gl, qt, d2d, gdi, xv, x11."))(
        QStringLiteral("-engine-ipc"), QString(),
        QStringLiteral("name of a socket in the user's runtime folder (XDG_RUNTIME_DIR) on which "
                       "the playback engine takes JSON IPC commands, for scripts and benchmarks"));
    return options;
}

void do_common_options_before_qapp(const QOptions &) {}

// Puts the application's name in place of '%1' in the option's value: the default 'log-%1.txt'
// becomes 'log-player.txt' for the name 'player'. An empty value turns the log file off.
static void setUpLogFile(const QOptions &options, const QString &appName)
{
    const QString name =
        options.value(QStringLiteral("logfile")).toString().replace(QLatin1String("%1"), appName);
    if (name.isEmpty())
        return;
    // A relative name lands in the data folder, an absolute one is kept as given.
    const QString path = chooseLogFilePath(name, appDataDir());
    qDebug("set log file: %s", qPrintable(path));
    openLogFile(path);
}

void do_common_options(const QOptions &options, const QString &appName)
{
    // Handled first, so that asking for help neither creates a log file nor reads the
    // configuration.
    if (options.value(QStringLiteral("help")).toBool()) {
        printToStandardOutput(options.help());
        exit(0);
    }
    // A name passed by the caller wins; the application's own name is asked for only when an
    // application object exists.
    QString name = appName;
    if (name.isEmpty() && QCoreApplication::instance())
        name = QCoreApplication::applicationName();
    // Opened before the configuration is consulted, so messages from that lookup can already reach
    // the file.
    setUpLogFile(options, name);

    // The command line goes before the configured level, and Config is consulted only when the
    // option is empty.
    QString level = options.value(QStringLiteral("log")).toString();
    if (level.isEmpty())
        level = Config::instance().logLevel();
    // With both sources empty, VEVU_LOG keeps whatever value the environment already gave it.
    if (!level.isEmpty())
        qputenv("VEVU_LOG", level.toUtf8());
}
