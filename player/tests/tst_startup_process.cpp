/*
 * Drives the built player as a child process and judges it from outside, by its exit code, its
 * console text and the files it leaves in a temporary home. Tests of quick answers go through
 * run(), which waits for the end. Tests of a normal start use Running, which leaves the player in
 * the background until a known record shows up in its log, then kills it and reads what is left.
 * That order matters: without the wait the kill could come before the record was written. The last
 * test uses a separate helper program that ends in qFatal().
 */
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// The built program as a person starts it: answers that need no display, the names it checks,
// and its log file when the process is killed or runs twice.
class tst_StartupProcess : public QObject
{
    Q_OBJECT

private:
    struct Finished {
        int exitCode = -1; // -1: crashed or timed out
        QString out;
        QString err;
    };

    // Runs the player to its end with `arguments` in `environment`.
    static Finished run(const QStringList &arguments, const QProcessEnvironment &environment)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PLAYER_EXECUTABLE), arguments);
        Finished result;
        // False also when the program could not be started; the result then keeps exit code -1 and
        // empty texts, so a test fails on the exit code without any output to show.
        if (!process.waitForFinished(60000)) {
            process.kill();
            // Waits for the killed process to be gone before its QProcess is destroyed.
            process.waitForFinished();
            return result;
        }
        // An exit code means something only after a normal exit. After a crash -1 stays, but the
        // output is still collected below for the failure message.
        if (process.exitStatus() == QProcess::NormalExit)
            result.exitCode = process.exitCode();
        // The two channels are not merged here, because answersWithoutDisplay() checks which of
        // them a text went to.
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // No X display at all, and the X platform asked for: a program that needed a window would
    // abort here.
    static QProcessEnvironment withoutDisplay()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Set explicitly, since an inherited value such as "offscreen" would let a program that
        // wants a window pass unnoticed.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return environment;
    }

    // A home of its own under `dir`, on the offscreen platform.
    static QProcessEnvironment freshHome(const QTemporaryDir &dir)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), dir.path());
        // The XDG variables are set as well as HOME: inherited values would take precedence over
        // it and lead the player to the real user's directories. dataFile() relies on the name
        // "data".
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    // Valid only for a player started with freshHome() on the same `dir`: "log-Player.txt" becomes
    // data/Player/log-Player.txt below it.
    static QString dataFile(const QTemporaryDir &dir, const QString &name)
    {
        return dir.filePath(QStringLiteral("data/Player/") + name);
    }

    // A file that is missing or can't be opened reads as empty, so waitForText() can start polling
    // before the player has created its log.
    static QString readText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Waits until the file at `path` holds `text`.
    static bool waitForText(const QString &path, const QString &text)
    {
        // 300 rounds of 50 ms give the player about 15 seconds.
        for (int i = 0; i < 300; ++i) {
            if (readText(path).contains(text))
                return true;
            // Unlike a plain sleep, this runs the event loop, so QProcess goes on reading the
            // player's output and a full pipe can't block the player.
            QTest::qWait(50);
        }
        return false;
    }

    // A player started in the background; killed with SIGKILL, as a crash or the OOM killer
    // would end it.
    struct Running {
        QProcess process;
        // Kept apart from the QProcess, whose processId() is 0 once the process has ended, while
        // the log checks need the number after the kill.
        qint64 startedPid = 0;
        void start(const QStringList &arguments, const QProcessEnvironment &environment)
        {
            process.setProcessEnvironment(environment);
            // One stream for both channels, so that a single readAll() after the kill returns all
            // console text.
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(QStringLiteral(PLAYER_EXECUTABLE), arguments);
            if (process.waitForStarted(10000))
                startedPid = process.processId();
        }
        qint64 pid() const { return startedPid; }
        void kill()
        {
            // A process already known to have ended is not signalled, as its number may belong to
            // another one by then. The `::` is needed because this method hides the system call's
            // name.
            if (process.state() != QProcess::NotRunning)
                ::kill(pid_t(startedPid), SIGKILL);
            // Also takes in the output still in the pipe, which the tests read afterwards.
            process.waitForFinished(10000);
        }
        // A failed QVERIFY returns from the test at once; this still ends the player then. The
        // tests declare the temporary home first, so the player is gone before its directory is
        // removed.
        ~Running()
        {
            if (process.state() != QProcess::NotRunning)
                kill();
        }
    };

    // The part of a log line after the time stamp: pid 4711 with "Debug: vo: qt\n" gives " [4711]
    // Debug: vo: qt\n". The pid tells the records of two players in one file apart.
    static QString record(qint64 pid, const QString &text)
    {
        return QStringLiteral(" [%1] %2").arg(pid).arg(text);
    }

    // Joined with spaces by the caller and without quotes, so a file name holding a space appears
    // in the log as it is.
    static QStringList commandLine(const QStringList &arguments)
    {
        return QStringList{QStringLiteral(PLAYER_EXECUTABLE)} + arguments;
    }

private Q_SLOTS:
    void answersWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected"); // on standard output
        const QStringList help{QStringLiteral("Options for VeVU players\ncommon options\n")};
        QTest::newRow("-h") << QStringList{"-h"} << help;
        QTest::newRow("--help") << QStringList{"--help"} << help;
        QTest::newRow("-help") << QStringList{"-help"} << help;
        QTest::newRow("-vd-list") << QStringList{"-vd-list"}
                                  << QStringList{"- FFmpeg:\n", "- VAAPI:\n", "  * threads: int"};
        QTest::newRow("-ao help") << QStringList{"-ao", "help"}
                                  << QStringList{"\nnull\n", "\npulse\n", "\nalsa\n"};
        // The option must be found even when a file name stands before it.
        QTest::newRow("help after a file") << QStringList{"movie.mkv", "-h"} << help;
    }
    void answersWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        const Finished finished = run(arguments, withoutDisplay());
        QCOMPARE(finished.exitCode, 0);
        for (const QString &text : expected) {
            QVERIFY2(finished.out.contains(text), qPrintable(finished.out + finished.err));
            // The answer belongs on standard output alone; printing it on both channels fails too.
            QVERIFY2(!finished.err.contains(text), qPrintable(finished.err));
        }
        QVERIFY2(!finished.err.contains(QStringLiteral("unknown option")),
                 qPrintable(finished.err));
    }

    void helpText()
    {
        const Finished finished = run({QStringLiteral("-h")}, withoutDisplay());
        QCOMPARE(finished.exitCode, 0);
        // A help line: two spaces, the name in a 33-character field, the description.
        auto line = [](const char *name, const char *description) {
            // leftJustified() pads but does not cut: "-x value" has 8 characters and gets 25
            // spaces, while a name longer than 33 would stay whole. The leading line break ties
            // the match to the start of a line.
            return QStringLiteral("\n  ") + QString::fromLatin1(name).leftJustified(33)
                   + QString::fromLatin1(description);
        };
        const QStringList expected = {
            QStringLiteral("Options for VeVU players\ncommon options\n"),
            QStringLiteral("\nplayer options\n"),
            line("-vd [--decoders] value", "decoder name list in priority order separated by "
                                           "';' (default: cuda;vaapi;vda;dxva;cedarv;ffmpeg)\n"),
            line("-width value", "width of player (default: 800)\n"),
            line("-x value", " (default: 0)\n"),
            line("-vo value", "video renderer engine. can be gl, qt, d2d, gdi, xv, x11. "
                              "(default: gl)"),
            line("-vd-list", "List video decoders and their properties\n"),
            line("-ao value", "audio output. Can be ordered combination of available backends "
                              "(-ao help). Leave empty to use the default setting. Set 'null' to "
                              "disable audio.\n"),
            line("-h [--help]", "print this\n"),
        };
        // Each text is searched on its own, so neither the order of the options nor further lines
        // between them matter.
        for (const QString &text : expected)
            QVERIFY2(finished.out.contains(text),
                     qPrintable(text + QStringLiteral("\nin\n") + finished.out));
        // Empty defaults print nothing.
        QVERIFY(!finished.out.contains(QStringLiteral("(default: )")));
    }

    // An unknown option is reported but does not stop the parsing: the --help after it is still
    // answered, with exit code 0.
    void unknownOptionStillExitsOnHelp()
    {
        const Finished finished =
            run({QStringLiteral("-nosuch"), QStringLiteral("--help")}, withoutDisplay());
        QCOMPARE(finished.exitCode, 0);
        QVERIFY2(finished.err.contains(QStringLiteral("unknown option: -nosuch")),
                 qPrintable(finished.err));
    }

    // What a normal start reports about the names it was given, and what it keeps of them.
    void namesOnTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("warnings");
        // Only the start of the list of valid names is compared; the names after the first are
        // left open.
        const QString decoders = QStringLiteral("valid: FFmpeg, ");
        QTest::newRow("files only")
            << QStringList{"-vo", "qt", "a.mkv", "b c.mkv"} << QStringList();
        QTest::newRow("unknown decoder")
            << QStringList{"-vo", "qt", "-vd", "nosuch", "a.mkv"}
            << QStringList{"Warning: -vd: unknown name 'nosuch'; " + decoders};
        // "ffmpeg" has to match the listed "FFmpeg", and after "--" the name "-a.mkv" has to count
        // as a file, not as an unknown option.
        QTest::newRow("known decoder, any case")
            << QStringList{"-vo", "qt", "-vd", "ffmpeg", "--", "-a.mkv"} << QStringList();
        // The -ao value is a list checked name by name: "nosuch" is reported and "null" accepted,
        // which makes two warnings in all with the one for -vo.
        QTest::newRow("unknown renderer and audio output")
            << QStringList{"-vo", "vulkan", "-ao", "nosuch,null", "-fullscreen", "a.mkv"}
            << QStringList{"Warning: -vo: unknown name 'vulkan'; valid: opengl, gl, d2d, gdi, "
                           "xv, x11, qt\n",
                           "Warning: -ao: unknown name 'nosuch'; valid: "};
    }
    void namesOnTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, warnings);
        QTemporaryDir home;
        Running player;
        player.start(arguments, freshHome(home));
        const QString log = dataFile(home, QStringLiteral("log-Player.txt"));
        // The text stops before the renderer's name, as the rows ask for different ones and one of
        // them is unknown.
        QVERIFY(waitForText(log, QStringLiteral("] Debug: vo: ")));
        // Gives messages that follow this record time to reach the console before the kill.
        QTest::qWait(300);
        player.kill();
        const QString output = QString::fromUtf8(player.process.readAll());
        for (const QString &warning : warnings)
            QVERIFY2(output.contains(warning), qPrintable(output));
        // Counts the warnings that begin with an option name, so one too many fails as well; for a
        // row without warnings the count must be 0. Other warnings are not counted.
        QCOMPARE(output.count(QStringLiteral("Warning: -")), warnings.size());
        // File names are no options; the default OpenGL flavour is set in time.
        QVERIFY2(!output.contains(QStringLiteral("unknown option")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("must be set before QCoreApplication")),
                 qPrintable(output));
        // -vd is for this run: the stored priority is untouched.
        const QSettings ini(dataFile(home, QStringLiteral("Player.ini")), QSettings::IniFormat);
        // The fallback value comes back only if the key is absent, which shows that the run wrote
        // no priority.
        QCOMPARE(ini.value(QStringLiteral("decoder/video/priority"), QStringLiteral("untouched")),
                 QVariant(QStringLiteral("untouched")));
    }

    void logFileSurvivesAKill()
    {
        QTemporaryDir home;
        const QString besideExecutable =
            QFileInfo(QStringLiteral(PLAYER_EXECUTABLE)).absolutePath() + "/log-Player.txt";
        // A file left there by an earlier run would make the last check of this test fail.
        QFile::remove(besideExecutable);
        const QStringList arguments{QStringLiteral("-vo"), QStringLiteral("qt"),
                                    QStringLiteral("clip two.mkv")};
        Running player;
        player.start(arguments, freshHome(home));
        const QString log = dataFile(home, QStringLiteral("log-Player.txt"));
        QVERIFY(waitForText(log, QStringLiteral("] Debug: vo: qt\n")));
        player.kill();

        // The log ends with a line break; skipping empty parts drops the empty string behind it,
        // which would not match the stamp.
        const QStringList records = readText(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Guards the loop below, which would pass without checking anything on an empty log.
        QVERIFY(records.size() > 2);
        // Time to the millisecond, then the pid in brackets. Since every line must match, a
        // message spread over several lines without stamps would fail.
        const QRegularExpression stamped(
            QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} \[%1\] )").arg(player.pid()));
        for (const QString &line : records)
            QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
        QVERIFY2(records.first().endsWith(
                     record(player.pid(), QStringLiteral("start of Player 2.0: ")
                                              + commandLine(arguments).join(QLatin1Char(' ')))),
                 qPrintable(records.first()));
        QVERIFY(!QFile::exists(besideExecutable));
    }

    void twoInstancesKeepTheirRecords()
    {
        QTemporaryDir home;
        const QString log = dataFile(home, QStringLiteral("log-Player.txt"));
        Running first;
        // Both players get the same home and so the same log file. The second starts only once the
        // first has written its records, which fixes the order checked at the end.
        first.start({QStringLiteral("-vo"), QStringLiteral("qt")}, freshHome(home));
        QVERIFY(waitForText(log, record(first.pid(), QStringLiteral("Debug: vo: qt\n"))));
        Running second;
        second.start({QStringLiteral("-vo"), QStringLiteral("qt")}, freshHome(home));
        QVERIFY(waitForText(log, record(second.pid(), QStringLiteral("Debug: vo: qt\n"))));
        first.kill();
        second.kill();
        const QString text = readText(log);
        for (const Running *player : {&first, &second}) {
            // Exactly one: 0 would mean that the other instance overwrote or dropped the record, 2
            // that it was written twice.
            QCOMPARE(text.count(record(player->pid(), QStringLiteral("start of Player 2.0: "))), 1);
            QCOMPARE(text.count(record(player->pid(), QStringLiteral("Debug: vo: qt\n"))), 1);
        }
        // The first instance's opening records are still where it wrote them.
        QVERIFY(text.indexOf(record(first.pid(), QStringLiteral("start")))
                < text.indexOf(record(second.pid(), QStringLiteral("start"))));
    }

    void fatalRecordIsWrittenBeforeTheAbort()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("fatal.txt"));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(FATAL_HELPER), {log});
        QVERIFY(process.waitForFinished(60000));
        // qFatal() aborts, which counts as a crash. If the helper could not open the log it would
        // return 2, a normal exit, and fail here.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        const QString console = QString::fromUtf8(process.readAll());
        QVERIFY2(console.contains(QStringLiteral("Debug: before\n")), qPrintable(console));
        QVERIFY2(console.contains(QStringLiteral("Fatal: gone: 42\n")), qPrintable(console));
        const QString written = readText(log);
        QVERIFY2(written.contains(QStringLiteral("] Debug: before\n")), qPrintable(written));
        // The fatal message must be the last thing in the file, complete with its line break,
        // although the process never got to close it in the usual way.
        QVERIFY2(written.endsWith(QStringLiteral("] Fatal: gone: 42\n")), qPrintable(written));
    }
};

// Creates a QCoreApplication only: the test needs no display itself but does need the event loop
// for its waits.
QTEST_GUILESS_MAIN(tst_StartupProcess)
#include "tst_startup_process.moc"
