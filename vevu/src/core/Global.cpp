/*
 * Builds the version and licence texts of the framework and of FFmpeg, and passes log level calls
 * on to LogLevel. Each HTML text is made from its plain twin, so wording is changed in the plain
 * function alone. The FFmpeg text walks a table of the libraries' own query functions.
 */
#include <VeVU/Global.h>

#include "LogLevel.h"

#include <QStringList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace VeVU {
namespace {

// Unpacks FFmpeg's packed version integer: 0x3C0364 gives "60.3.100".
QString versionText(unsigned version)
{
    return QStringLiteral("%1.%2.%3")
        .arg(AV_VERSION_MAJOR(version))
        .arg(AV_VERSION_MINOR(version))
        .arg(AV_VERSION_MICRO(version));
}

// Holds functions rather than header constants, so the values come from the libraries actually
// loaded.
struct Library {
    const char *name;
    unsigned (*version)();
    const char *(*configuration)();
    const char *(*license)();
};

const Library kLibraries[] = {
    {"libavutil", avutil_version, avutil_configuration, avutil_license},
    {"libavcodec", avcodec_version, avcodec_configuration, avcodec_license},
    {"libavformat", avformat_version, avformat_configuration, avformat_license},
    {"libavfilter", avfilter_version, avfilter_configuration, avfilter_license},
    {"libswscale", swscale_version, swscale_configuration, swscale_license},
    {"libswresample", swresample_version, swresample_configuration, swresample_license},
};

} // namespace

QString versionString()
{
    return QStringLiteral("2.0.0");
}

QString aboutVeVU_PlainText()
{
    return QStringLiteral(
               "VeVU %1: the KYR Player playback framework on libmpv and FFmpeg.\n"
               "Built with Qt %2 and FFmpeg %3.\n"
               "Licensed under the GNU Lesser General Public License, version 2.1 or later.")
        .arg(versionString(), QLatin1String(QT_VERSION_STR),
             QString::fromLatin1(av_version_info()));
}

QString aboutVeVU_HTML()
{
    // Escaping must come before the line breaks are replaced, or the <br> tags would be escaped
    // too.
    QString text = aboutVeVU_PlainText().toHtmlEscaped();
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // Both values go in through one arg() call, so a "%1" inside the text is left alone.
    return QStringLiteral("<h3>VeVU %1</h3><p>%2</p>").arg(versionString(), text);
}

QString aboutFFmpeg_PlainText()
{
    QStringList lines{QStringLiteral("FFmpeg %1").arg(QString::fromLatin1(av_version_info()))};
    for (const Library &library : kLibraries)
        lines << QStringLiteral("%1: %2 (%3)")
                     .arg(QLatin1String(library.name), versionText(library.version()),
                          QString::fromUtf8(library.license()));
    lines << QStringLiteral("Configuration: %1").arg(QString::fromUtf8(avutil_configuration()));
    return lines.join(QLatin1Char('\n'));
}

QString aboutFFmpeg_HTML()
{
    QString text = aboutFFmpeg_PlainText().toHtmlEscaped();
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QStringLiteral("<h3>FFmpeg</h3><p>%1</p>").arg(text);
}

// A name that LogLevel does not know leaves the level as it was.
void setFFmpegLogLevel(const QByteArray &level)
{
    LogLevel::setFFmpeg(level);
}

// Answers in the engine's naming: after setting "warning" this returns "warn".
QByteArray ffmpegLogLevel()
{
    return LogLevel::ffmpegName();
}

void setLogLevel(const QByteArray &level)
{
    LogLevel::setOwn(level);
}

QByteArray logLevel()
{
    return LogLevel::ownName();
}

} // namespace VeVU
