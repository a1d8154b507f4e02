/*
 * Holds two message levels, the framework's own and FFmpeg's, as ranks from 0 to 7, and filters
 * engine messages by them. Names are turned into ranks on the way in and into engine names on the
 * way out. Each rank is an atomic that takes its first value from the environment.
 */
#include "LogLevel.h"

#include <QDebug>
#include <QMutex>

#include <atomic>

extern "C" {
#include <libavutil/log.h>
}

namespace VeVU {
namespace LogLevel {
namespace {

struct Level {
    const char *name;
    int rank;
};

// Names accepted for either level; the engine's own names come last.
constexpr Level kLevels[] = {
    {"off", 0},      {"quiet", 0}, {"no", 0},      {"panic", 1}, {"fatal", 1},
    {"critical", 2}, {"error", 2}, {"warning", 3}, {"warn", 3},  {"info", 4},
    {"verbose", 5},  {"v", 5},     {"debug", 6},   {"all", 7},   {"trace", 7},
};
// Indexed by rank, like kAvLevels: both need one entry for every rank used in kLevels, in the same
// order.
constexpr const char *kEngineNames[] = {"no",   "fatal", "error", "warn",
                                        "info", "v",     "debug", "trace"};
constexpr int kAvLevels[] = {AV_LOG_QUIET, AV_LOG_FATAL,   AV_LOG_ERROR, AV_LOG_WARNING,
                             AV_LOG_INFO,  AV_LOG_VERBOSE, AV_LOG_DEBUG, AV_LOG_TRACE};

// Ignores case and outer spaces, so " Warning " gives 3; an unknown or empty name gives the
// fallback.
int rankOf(const QByteArray &name, int fallback)
{
    const QByteArray lower = name.trimmed().toLower();
    for (const Level &level : kLevels)
        if (lower == level.name)
            return level.rank;
    return fallback;
}

std::atomic_int &own()
{
    static std::atomic_int rank{rankOf(qgetenv("VEVU_LOG"), 3)};
    return rank;
}

std::atomic_int &ffmpeg()
{
    // The first call also hands the level to libavutil, so rank and FFmpeg's global setting start
    // out equal.
    static std::atomic_int rank{[] {
        const int r = rankOf(qgetenv("VEVU_FFMPEG_LOG"), 2);
        av_log_set_level(kAvLevels[r]);
        return r;
    }()};
    return rank;
}

// Direct FFmpeg calls log at the configured level from the start.
const int kApplied = ffmpeg();

} // namespace

int ownRank()
{
    return own();
}
int ffmpegRank()
{
    return ffmpeg();
}

void setOwn(const QByteArray &level)
{
    own() = rankOf(level, own());
}

void setFFmpeg(const QByteArray &level)
{
    ffmpeg() = rankOf(level, ffmpeg());
    av_log_set_level(kAvLevels[ffmpeg()]);
}

QByteArray ownName()
{
    return kEngineNames[own()];
}
QByteArray ffmpegName()
{
    return kEngineNames[ffmpeg()];
}

QString engineMessageLevels()
{
    // With neither variable set this gives "all=warn,ffmpeg=error".
    return QStringLiteral("all=%1,ffmpeg=%2")
        .arg(QLatin1String(kEngineNames[own()]), QLatin1String(kEngineNames[ffmpeg()]));
}

QByteArray engineRequestLevel()
{
    // The more talkative of the two levels wins: ranks 3 and 2 give "warn". With both off, "fatal"
    // is still requested.
    return kEngineNames[qMax(1, qMax(ownRank(), ffmpegRank()))];
}

void forwardEngineMessage(const QString &prefix, const QString &level, const QString &text)
{
    // A level name not in the table counts as info.
    const int rank = rankOf(level.toLatin1(), 4);
    const int wanted = prefix.startsWith(QLatin1String("ffmpeg")) ? ffmpegRank() : ownRank();
    if (rank > wanted || text.isEmpty())
        return;
    const QString line = QStringLiteral("VeVU [%1] %2").arg(prefix, text);
    if (rank <= 2)
        qCritical().noquote() << line;
    else if (rank == 3)
        qWarning().noquote() << line;
    else
        qDebug().noquote() << line;
}

} // namespace LogLevel
} // namespace VeVU
