/*
 * Tests the steps of starting the player: reading options, choosing renderer, OpenGL backend,
 * window place and files, loading translations, opening the log file and receiving file-open
 * requests. Table tests come in pairs: a slot ending in _data fills the rows, and the slot of the
 * same name without the ending runs once per row. Command lines go through parsed, and through
 * planFor where a whole plan is wanted. The log tests share one temporary folder but use different
 * file names, and close the log before reading it.
 */
#include "AppEventFilter.h"
#include "CommonOptions.h"
#include "Config.h"
#include "Logger.h"
#include "MessageLog.h"
#include "OpenGLBackend.h"
#include "RendererNames.h"
#include "StartupPlan.h"
#include "load_qm.h"

#include <VeVU/VideoRenderer.h>

#include <QFileOpenEvent>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parses `commandLine` (split at spaces, the executable first) with the player's option table.
QOptions parsed(const QString &commandLine)
{
    QOptions options = get_player_options();
    // The byte arrays own the text that argv points to, so they have to stay alive until parse is
    // done.
    QList<QByteArray> arguments;
    // Splitting at spaces means that an argument in these tests cannot contain one.
    for (const QString &argument : commandLine.split(QLatin1Char(' ')))
        arguments.append(argument.toLocal8Bit());
    QVector<const char *> argv;
    for (const QByteArray &argument : arguments)
        argv.append(argument.constData());
    options.parse(argv.size(), argv.constData());
    return options;
}

// The plan gets the parsed options and also the raw words, whose first entry is the executable.
StartupPlan planFor(const QString &commandLine)
{
    return StartupPlan::fromOptions(parsed(commandLine), commandLine.split(QLatin1Char(' ')));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A marker instead of an empty result keeps a missing file from passing for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class PlayTarget : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> played;
public slots:
    void play(const QUrl &url) { played.append(url); }
};

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The log tests expect this name in the start record and in log-Player.txt.
        QCoreApplication::setApplicationName(QStringLiteral("Player"));
        QVERIFY(m_dir.isValid());
    }

    void rendererIds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("opengl") << "opengl" << VeVU::VideoRendererId_OpenGLWidget;
        QTest::newRow("gl") << "gl" << VeVU::VideoRendererId_GLWidget2;
        QTest::newRow("d2d") << "d2d" << VeVU::VideoRendererId_Direct2D;
        QTest::newRow("gdi") << "gdi" << VeVU::VideoRendererId_GDI;
        QTest::newRow("xv") << "xv" << VeVU::VideoRendererId_XV;
        QTest::newRow("x11") << "x11" << VeVU::VideoRendererId_X11;
        QTest::newRow("qt") << "qt" << VeVU::VideoRendererId_Widget;
        QTest::newRow("upper case") << "QT" << VeVU::VideoRendererId_Widget;
        // Unknown and empty names both fall back to the renderer that gl selects.
        QTest::newRow("unknown") << "foo" << VeVU::VideoRendererId_GLWidget2;
        QTest::newRow("empty") << "" << VeVU::VideoRendererId_GLWidget2;
    }
    void rendererIds()
    {
        QFETCH(QString, name);
        QFETCH(int, id);
        QCOMPARE(rendererId_from_opt_name(name), id);
    }

    void rendererNameFromExecutable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // The name is what follows a dash in the file name, without the extension:
        // C:/Apps/player-x11.exe gives x11. Dashes in folders do not count, and neither does a
        // dash that starts the name.
        QTest::newRow("plain") << "/usr/bin/player"
                               << "";
        QTest::newRow("suffix") << "player-qt"
                                << "qt";
        QTest::newRow("extension") << "C:/Apps/player-x11.exe"
                                   << "x11";
        QTest::newRow("dash at start") << "-qt"
                                       << "";
        QTest::newRow("dot before dash") << "./bin/player-qt"
                                         << "qt";
        QTest::newRow("dash in a folder") << "/opt/kyr-player/bin/player"
                                          << "";
    }
    void rendererNameFromExecutable()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        // The leading :: is needed because this slot has the same name as the function under test
        // and hides it.
        QCOMPARE(::rendererNameFromExecutable(path), name);
    }

    void plan_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("position"); // from a window at (3, 4)
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QStringList>("audioBackends");
        QTest::addColumn<QStringList>("decoders");
        QTest::addColumn<QStringList>("files");
        const QSize defaultSize(800, 450);
        // Has to match the point that plan() passes to position.
        const QPoint current(3, 4);
        // With no -vo and no suffix on the executable the renderer is gl.
        QTest::newRow("trailing file") << "player movie.mp4"
                                       << "gl" << defaultSize << current << false << QStringList()
                                       << QStringList() << QStringList{"movie.mp4"};
        // -vo takes the next word as its value, so QT is not a file. The plan keeps the case of
        // the name, which rendererId_from_opt_name accepts.
        QTest::newRow("file after an option value")
            << "player -vo QT movie.mp4"
            << "QT" << defaultSize << current << false << QStringList() << QStringList()
            << QStringList{"movie.mp4"};
        // -fullscreen takes no value, so the word after it is a file.
        QTest::newRow("file after a flag")
            << "player -fullscreen movie.mp4"
            << "gl" << defaultSize << current << true << QStringList() << QStringList()
            << QStringList{"movie.mp4"};
        QTest::newRow("several files, in their order")
            << "player b.mkv a.mkv -vo qt c.mkv"
            << "qt" << defaultSize << current << false << QStringList() << QStringList()
            << QStringList{"b.mkv", "a.mkv", "c.mkv"};
        // Words after -- are files even if they look like options.
        QTest::newRow("-- ends the options")
            << "player -fullscreen -- -x.mkv --help"
            << "gl" << defaultSize << current << true << QStringList() << QStringList()
            << QStringList{"-x.mkv", "--help"};
        QTest::newRow("renderer from the executable")
            << "player-x11 movie.mp4"
            << "x11" << defaultSize << current << false << QStringList() << QStringList()
            << QStringList{"movie.mp4"};
        QTest::newRow("-vo wins over the executable")
            << "player-x11 -vo qt"
            << "qt" << defaultSize << current << false << QStringList() << QStringList()
            << QStringList();
        // The missing y comes from the window's current place: from (3, 4) with x = 10 the result
        // is (10, 4).
        QTest::newRow("x alone keeps y") << "player -x 10 -width 640 --height=360"
                                         << "gl" << QSize(640, 360) << QPoint(10, 4) << false
                                         << QStringList() << QStringList() << QStringList();
        QTest::newRow("both coordinates") << "player -x 10 -y 20"
                                          << "gl" << defaultSize << QPoint(10, 20) << false
                                          << QStringList() << QStringList() << QStringList();
        QTest::newRow("ao at commas")
            << "player -ao alsa,pulse"
            << "gl" << defaultSize << current << false << QStringList{"alsa", "pulse"}
            << QStringList() << QStringList();
        // The part after the last semicolon is empty and is dropped.
        QTest::newRow("ao at semicolons")
            << "player -ao alsa;pulse;"
            << "gl" << defaultSize << current << false << QStringList{"alsa", "pulse"}
            << QStringList() << QStringList();
        // Once a semicolon is present, commas are plain text: a;b,c gives a and b,c.
        QTest::newRow("semicolons win over commas")
            << "player -ao a;b,c"
            << "gl" << defaultSize << current << false << QStringList{"a", "b,c"} << QStringList()
            << QStringList();
        QTest::newRow("decoders, empty parts dropped")
            << "player -vd vaapi;;FFmpeg"
            << "gl" << defaultSize << current << false << QStringList()
            << QStringList{"vaapi", "FFmpeg"} << QStringList();
        QTest::newRow("decoders long form")
            << "player --decoders=cuda"
            << "gl" << defaultSize << current << false << QStringList() << QStringList{"cuda"}
            << QStringList();
        // a.mkv comes first although b.mkv precedes it on the command line.
        QTest::newRow("-f first, then the file arguments")
            << "player b.mkv -f a.mkv c.mkv"
            << "gl" << defaultSize << current << false << QStringList() << QStringList()
            << QStringList{"a.mkv", "b.mkv", "c.mkv"};
    }
    void plan()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, renderer);
        QFETCH(QSize, size);
        QFETCH(QPoint, position);
        QFETCH(bool, fullScreen);
        QFETCH(QStringList, audioBackends);
        QFETCH(QStringList, decoders);
        QFETCH(QStringList, files);
        const StartupPlan plan = planFor(commandLine);
        QCOMPARE(plan.rendererName, renderer);
        QCOMPARE(plan.size, size);
        QCOMPARE(plan.position(QPoint(3, 4)), position);
        QCOMPARE(plan.fullScreen, fullScreen);
        // The flag has to agree with the list: set when backends were named, clear when none were.
        QCOMPARE(plan.hasAudioBackends, !audioBackends.isEmpty());
        QCOMPARE(plan.audioBackends, audioBackends);
        QCOMPARE(plan.decoderNames, decoders);
        QCOMPARE(plan.files, files);
    }

    void placement_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QRect>("frame"); // from a window at (3, 4), title bar 20 high
        const QRect screen(0, 0, 1024, 768);
        // Frames include the title bar, so the default height of 450 becomes 450 + 20 = 470.
        QTest::newRow("where the window is") << "player" << QRect(3, 4, 800, 470);
        QTest::newRow("top left corner") << "player -x 0 -y 0" << QRect(0, 0, 800, 470);
        // The frame is moved, not shrunk: 1024 - 300 = 724 across and 768 - (200 + 20) = 548 down.
        QTest::newRow("overhanging: moved in")
            << "player -x 900 -y 700 -width 300 -height 200" << QRect(724, 548, 300, 220);
        // A frame that cannot fit is cut to the whole screen.
        QTest::newRow("larger than the screen") << "player -width 3000 -height 2000" << screen;
        // x = -50 is raised to 0, while y = 10 is already on the screen and stays.
        QTest::newRow("left of the screen")
            << "player -x -50 -y 10 -width 100 -height 100" << QRect(0, 10, 100, 120);
    }
    void placement()
    {
        QFETCH(QString, commandLine);
        QFETCH(QRect, frame);
        const QMargins titleBar(0, 20, 0, 0);
        QCOMPARE(planFor(commandLine).placement(QPoint(3, 4), QRect(0, 0, 1024, 768), titleBar),
                 frame);
    }

    void absoluteMediaPath_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        // Only the relative path is joined to the folder. Absolute paths, URLs and the empty
        // string come back unchanged, so an empty name does not turn into the folder itself.
        QTest::newRow("relative") << "clips/movie.mp4"
                                  << "/home/user/clips/movie.mp4";
        QTest::newRow("absolute") << "/media/movie.mp4"
                                  << "/media/movie.mp4";
        QTest::newRow("url") << "http://example.org/live.m3u8"
                             << "http://example.org/live.m3u8";
        QTest::newRow("file url") << "file:///media/a.mkv"
                                  << "file:///media/a.mkv";
        QTest::newRow("empty") << ""
                               << "";
    }
    void absoluteMediaPath()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QCOMPARE(::absoluteMediaPath(file, QStringLiteral("/home/user")), expected);
    }

    void openGLBackendName_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("backend");
        QTest::newRow("option only") << "OpenGLES"
                                     << "/usr/bin/player"
                                     << "opengles";
        QTest::newRow("nothing") << ""
                                 << "/usr/bin/player"
                                 << "";
        // A suffix of the executable wins over the option.
        QTest::newRow("-desktop") << "software"
                                  << "/usr/bin/player-desktop"
                                  << "desktop";
        QTest::newRow("-es2 with extension") << "desktop"
                                             << "player-es2.exe"
                                             << "es2";
        QTest::newRow("-angle, Windows path") << ""
                                              << "C:\\Apps\\Player-Angle.exe"
                                              << "angle";
        // The short suffix and the long one in the next row both give software.
        QTest::newRow("-sw") << ""
                             << "player-sw"
                             << "software";
        QTest::newRow("-software") << ""
                                   << "player-software"
                                   << "software";
        // A marker that begins the file name is not a suffix, so nothing is chosen.
        QTest::newRow("marker at the start") << ""
                                             << "/opt/-es"
                                             << "";
    }
    void openGLBackendName()
    {
        QFETCH(QString, option);
        QFETCH(QString, executable);
        QFETCH(QString, backend);
        QCOMPARE(::openGLBackendName(option, executable), backend);
    }

    void openGLBackendAttributes_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("attribute"); // -1: none
        QTest::newRow("es2") << "es2" << int(Config::Auto) << int(Qt::AA_UseOpenGLES);
        QTest::newRow("angle") << "angle" << int(Config::Auto) << int(Qt::AA_UseOpenGLES);
        // The option wins over the stored type, which counts when the option is empty.
        QTest::newRow("desktop") << "desktop" << int(Config::Software)
                                 << int(Qt::AA_UseDesktopOpenGL);
        QTest::newRow("store: software")
            << "" << int(Config::Software) << int(Qt::AA_UseSoftwareOpenGL);
        QTest::newRow("store: es") << "" << int(Config::OpenGLES) << int(Qt::AA_UseOpenGLES);
        QTest::newRow("store: auto") << "" << int(Config::Auto) << -1;
        // An unknown text does not fall back to the stored Desktop: no attribute is set.
        QTest::newRow("unknown text") << "vulkan" << int(Config::Desktop) << -1;
    }
    void openGLBackendAttributes()
    {
        QFETCH(QString, option);
        QFETCH(int, stored);
        QFETCH(int, attribute);
        const Qt::ApplicationAttribute flavours[] = {Qt::AA_UseOpenGLES, Qt::AA_UseDesktopOpenGL,
                                                     Qt::AA_UseSoftwareOpenGL};
        // Application attributes are global and outlast a row, so all three are cleared first.
        for (Qt::ApplicationAttribute flavour : flavours)
            QCoreApplication::setAttribute(flavour, false);
        Config::instance().setOpenGLType(Config::OpenGLType(stored));
        Config::instance().save();
        set_opengl_backend(option, QStringLiteral("/usr/bin/player"));
        // With -1 expected no flavour compares equal, so all three have to be off.
        for (Qt::ApplicationAttribute flavour : flavours)
            QCOMPARE(QCoreApplication::testAttribute(flavour), int(flavour) == attribute);
    }

    void translations()
    {
        const char *source = " value1 ... valueN";
        // The missing catalogue is tried first, because a translator that is already installed
        // would hide the fallback to the source text.
        load_qm({QStringLiteral("nosuch")}, QStringLiteral("zh_CN"));
        QCOMPARE(QCoreApplication::translate("QOption", source), QString::fromLatin1(source));
        load_qm({QStringLiteral("player")}, QStringLiteral("zh_CN"));
        QCOMPARE(QCoreApplication::translate("QOption", source), QString::fromUtf8(" 值1 ... 值N"));
    }

    void logRecords()
    {
        const QString path = m_dir.filePath(QStringLiteral("records.txt"));
        QVERIFY(openLogFile(path));
        // One message of each kind and one with a non-ASCII letter, which has to reach the file as
        // UTF-8.
        qDebug("first %d", 1);
        qWarning("second");
        qCritical("third");
        qInfo("fourth");
        qDebug("%s", "fünf");
        closeLogFile();
        // Each record behind a time stamp and the process id; the first says who started.
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
        const QList<QByteArray> records = readFile(path).split('\n');
        const QByteArray start = "start of " + QCoreApplication::applicationName().toUtf8() + ": ";
        // The start record, five messages and the empty piece after the last line break make seven
        // entries. Info messages carry no prefix.
        const QList<QByteArray> expected = {
            start, "Debug: first 1", "Warning: second", "Critical: third", "fourth", "Debug: fünf",
            ""};
        QCOMPARE(records.size(), expected.size());
        const QRegularExpression stamp(
            QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} \[(\d+)\] (.*)$)"));
        // Stops before the last entry, the empty piece, which has no stamp.
        for (int i = 0; i + 1 < records.size(); ++i) {
            const QRegularExpressionMatch match = stamp.match(QString::fromUtf8(records.at(i)));
            QVERIFY2(match.hasMatch(), records.at(i).constData());
            QCOMPARE(match.captured(1).toUtf8(), pid);
            // Only the beginning is compared, because the start record goes on with the arguments,
            // which are checked below.
            QVERIFY2(match.captured(2).toUtf8().startsWith(expected.at(i)),
                     records.at(i).constData());
        }
        QVERIFY(records.first().contains(QCoreApplication::arguments().join(' ').toUtf8()));
        // Reopening appends: another instance's records stay.
        QVERIFY(openLogFile(path));
        qDebug("again");
        closeLogFile();
        const QByteArray after = readFile(path);
        QVERIFY(after.startsWith(records.first()));
        QVERIFY2(after.endsWith("] Debug: again\n"), after.constData());
        // Each opening writes a start record of its own.
        QCOMPARE(after.count(start), 2);
    }

    void logFileThatCannotBeOpened()
    {
        MessageLog log;
        // A plain file where a folder is needed makes the open fail even for a user whom file
        // permissions would not stop.
        const QString blocker = m_dir.filePath(QStringLiteral("a-file"));
        QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
        const QString path = blocker + QStringLiteral("/log.txt");
        QVERIFY(!openLogFile(path));
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.warnings().first().startsWith(
                     QStringLiteral("Failed to open log file '%1': ").arg(path)),
                 qPrintable(log.warnings().first()));
        // After a failed open, messages still go to the handler that was in place before.
        qDebug("still recorded");
        QVERIFY(log.debugs().contains(QStringLiteral("still recorded")));
    }

    void logFilePlace()
    {
        MessageLog log;
        const QString data = m_dir.filePath(QStringLiteral("data"));
        // A relative name goes into the data folder and an absolute path is kept, both without a
        // message.
        QCOMPARE(chooseLogFilePath(QStringLiteral("log.txt"), data),
                 data + QStringLiteral("/log.txt"));
        const QString absolute = m_dir.filePath(QStringLiteral("elsewhere.txt"));
        QCOMPARE(chooseLogFilePath(absolute, data), absolute);
        QVERIFY(log.isEmpty());
    }

    void largeLogIsSetAside()
    {
        const QString path = m_dir.filePath(QStringLiteral("large.txt"));
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // 5 * 1024 * 1024 = 5242880 bytes are enough to have the file renamed at the next opening.
        QVERIFY(large.write(QByteArray(5 * 1024 * 1024, 'x')) > 0);
        large.close();
        QVERIFY(openLogFile(path));
        qDebug("fresh");
        closeLogFile();
        // The new log must not carry over the old content, which has to turn up in full under the
        // .old name.
        QVERIFY(QFileInfo(path).size() < 1024);
        QCOMPARE(QFileInfo(path + QStringLiteral(".old")).size(), 5 * 1024 * 1024);
    }

    void commonOptionsLogFileAndLevel()
    {
        // The %1 is handed over as it stands, and do_common_options has to put the application
        // name there. The path goes through parsed, so it must not contain a space.
        const QString pattern = m_dir.filePath(QStringLiteral("log-%1.txt"));
        do_common_options(parsed(QStringLiteral("player -log warning -logfile ") + pattern));
        qDebug("into the file");
        closeLogFile();
        // The level is passed on through the environment. It does not hold back qDebug here: the
        // message is expected in the file although the level is warning.
        QCOMPARE(qgetenv("VEVU_LOG"), QByteArray("warning"));
        const QByteArray written = readFile(m_dir.filePath(QStringLiteral("log-Player.txt")));
        QVERIFY2(written.endsWith("Debug: into the file\n"), written.constData());
    }

    void emptyLogFileNameKeepsTheHandler()
    {
        MessageLog log;
        // The option is given but its value is empty, so messages must keep going to the
        // MessageLog.
        do_common_options(parsed(QStringLiteral("player --logfile=")));
        qDebug("not redirected");
        QVERIFY(log.debugs().contains(QStringLiteral("not redirected")));
    }

    void fileOpenRequests()
    {
        PlayTarget target;
        AppEventFilter filter(&target);
        QCoreApplication::instance()->installEventFilter(&filter);
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/media/movie.mkv"));
        // On macOS this event reaches the application when the user opens a file with it.
        QFileOpenEvent open(url);
        // sendEvent returns what the filter returned, so true shows that the filter took the
        // event.
        QVERIFY(QCoreApplication::sendEvent(QCoreApplication::instance(), &open));
        QCOMPARE(target.played, QList<QUrl>{url});

        QObject other;
        // The same event sent to another object, and another kind of event sent to the
        // application, must both pass through; the count below shows that neither was played.
        QVERIFY(!filter.eventFilter(&other, &open));
        QEvent unrelated(QEvent::LanguageChange);
        QVERIFY(!filter.eventFilter(QCoreApplication::instance(), &unrelated));
        QCOMPARE(target.played.size(), 1);

        AppEventFilter withoutTarget;
        // Without a target there is nothing to play, yet the event still counts as handled.
        QVERIFY(withoutTarget.eventFilter(QCoreApplication::instance(), &open));
    }

private:
    // The folder and its files are removed together with the test object.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
