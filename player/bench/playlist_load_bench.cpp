// How the play list's size weighs on the player: the load of a stored list of N entries in the
// list widget (it must grow linearly), and the real player's start-up to its first frame shown
// with such a list against an empty one (it must stay within a second of it).
//   playlist_load_bench PLAYER [RUNS]
#include "PlayList.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Builds the bytes of a list file by streaming a QList of items, so they begin with the entry
// count. With 0 entries the result still holds that count and is not empty; the start-up baseline
// uses it.
QByteArray storedList(int entries)
{
    QList<PlayListItem> items;
    items.reserve(entries);
    for (int i = 0; i < entries; ++i) {
        PlayListItem item;
        // A hundred entries share a directory: entry 250 becomes "Series 2/episode-250.mkv".
        item.setUrl(
            QStringLiteral("/home/someone/Videos/Series %1/episode-%2.mkv").arg(i / 100).arg(i));
        item.setTitle(QStringLiteral("episode-%1.mkv").arg(i));
        item.setDuration(1500000 + i);
        item.setLastTime(0);
        items.append(item);
    }
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << items;
    return data;
}

// True only when the file opened and write() took every byte; a failed open skips the write.
// WriteOnly truncates, so an earlier list at the path is replaced, and the file is closed on
// return, before another process reads it.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Takes its own copy because it sorts. An even count gives the upper of the two middle values:
// with 4 values, index 2, the third smallest. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// A new widget for each call, so no run starts with entries already in. Creating it and setting
// the path stay outside the measured time.
double loadMs(const QString &path)
{
    PlayList list;
    list.setSaveFile(path);
    QElapsedTimer timer;
    timer.start();
    list.load();
    return timer.nsecsElapsed() / 1e6;
}

// All in milliseconds. callMs and filledMs count from the same start; the stall is watched only
// after the call has returned, so time blocked inside the call shows in callMs alone.
struct BackgroundLoad {
    double callMs = 0;
    double filledMs = 0;
    double longestStallMs = 0;
};

// The way the main window loads its list: the call, the time until the entries are in, and the
// longest time the event loop could not run meanwhile.
BackgroundLoad backgroundLoad(const QString &path)
{
    BackgroundLoad result;
    PlayList list;
    list.setSaveFile(path);
    QElapsedTimer timer;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    // The ticker is due every millisecond, so a longer gap between two ticks is time the event
    // loop was held up: a 40 ms block shows as about 40. Even an idle loop reads about 1.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.longestStallMs = std::max(result.longestStallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QEventLoop loop;
    // Connected before the load begins, so the signal cannot be missed. Quitting waits 5 ms
    // because the ticker needs another turn of the loop to record the gap that filling the list
    // has just caused.
    QObject::connect(&list, &PlayList::loaded, &loop, [&] {
        result.filledMs = timer.nsecsElapsed() / 1e6;
        // The stall of putting the entries in counts too.
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
    });
    timer.start();
    list.loadInBackground();
    result.callMs = timer.nsecsElapsed() / 1e6;
    sinceTick.start();
    ticker.start();
    loop.exec();
    return result;
}

// Start of the process to the first picture on the screen, as the player logs it.
double firstFrameMs(const QString &player, const QString &dataHome, const QString &clip)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(environment);
    // Merged, so that the marker is found whether the player writes it to standard output or
    // standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(player, {"-vo", "qt", "-ao", "null", "-logfile", "", clip});
    QByteArray output;
    // Stays -1 when the player ends or 60 seconds pass before the marker is seen.
    double shownAt = -1;
    while (shownAt < 0 && timer.elapsed() < 60000) {
        // A wait that merely times out after 100 ms goes round again, which lets the 60 second
        // limit be checked; only a process no longer running ends the loop early.
        if (!process.waitForReadyRead(100) && process.state() != QProcess::Running)
            break;
        // Collected over all reads, since the marker may arrive split between two of them.
        output += process.readAll();
        if (output.contains("first frame shown at"))
            shownAt = timer.nsecsElapsed() / 1e6;
    }
    process.terminate();
    process.waitForFinished(20000);
    return shownAt;
}

} // namespace

int main(int argc, char *argv[])
{
    // Needed before any widget is made. It also removes Qt's own options from argc and argv, so it
    // comes before the arguments are read.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PLAYER [RUNS]\n", argv[0]);
        return 2;
    }
    const QString player = QString::fromLocal8Bit(argv[1]);
    // atoi gives 0 for text that is no number, so "abc", "0" and "-4" all mean one run; without
    // the argument there are three.
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir work;
    const QString clip = work.filePath(QStringLiteral("clip.mkv"));
    QProcess ffmpeg;
    ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                 {"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                  "testsrc=s=320x240:r=25:d=5", "-c:v", "mpeg4", clip});
    // waitForFinished is also false when ffmpeg could not be started, so that case ends here too.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }

    std::printf("List load in the widget (median of %d):\n", runs);
    std::printf("%10s %12s %14s %10s\n", "entries", "bytes", "load ms", "us/entry");
    for (int entries : {1000, 10000, 100000}) {
        // The background measurement below reads these same files, so the name pattern must match
        // there and this loop has to run first.
        const QString path = work.filePath(QStringLiteral("list-%1.qds").arg(entries));
        const QByteArray data = storedList(entries);
        writeFile(path, data);
        QList<double> times;
        for (int run = 0; run < runs; ++run)
            times.append(loadMs(path));
        const double ms = median(times);
        // Linear growth shows as a steady last column: 50 ms for 10000 entries is 5.00 us each.
        std::printf("%10d %12lld %14.1f %10.2f\n", entries, static_cast<long long>(data.size()), ms,
                    ms * 1000.0 / entries);
    }

    std::printf("\nList load in the background, as the main window does it (median of %d):\n",
                runs);
    std::printf("%10s %10s %12s %22s\n", "entries", "call ms", "filled ms", "longest GUI stall ms");
    for (int entries : {1000, 10000, 100000}) {
        const QString path = work.filePath(QStringLiteral("list-%1.qds").arg(entries));
        QList<double> calls, filled, stalls;
        for (int run = 0; run < runs; ++run) {
            const BackgroundLoad load = backgroundLoad(path);
            calls.append(load.callMs);
            filled.append(load.filledMs);
            stalls.append(load.longestStallMs);
        }
        std::printf("%10d %10.2f %12.1f %22.1f\n", entries, median(calls), median(filled),
                    median(stalls));
    }

    std::printf("\nPlayer start to first frame shown (median of %d):\n", runs);
    std::printf("%10s %14s %18s\n", "entries", "first frame ms", "over empty list ms");
    double empty = 0;
    // 0 must come first: its median is the baseline subtracted from the later rows, and its own
    // difference prints as 0.0.
    for (int entries : {0, 10000, 100000}) {
        const QString dataHome = work.filePath(QStringLiteral("home-%1").arg(entries));
        QDir().mkpath(dataHome + QStringLiteral("/Player"));
        QList<double> times;
        for (int run = 0; run < runs; ++run) {
            // Written anew before each run, so every start reads the same bytes whatever the
            // previous player process left there.
            writeFile(dataHome + QStringLiteral("/Player/playlist.qds"), storedList(entries));
            times.append(firstFrameMs(player, dataHome, clip));
        }
        const double ms = median(times);
        if (entries == 0)
            empty = ms;
        std::printf("%10d %14.1f %18.1f\n", entries, ms, ms - empty);
    }
    return 0;
}
