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
    QList<QByteArray> arguments;
    for (const QString &argument : commandLine.split(QLatin1Char(' ')))
        arguments.append(argument.toLocal8Bit());
    QVector<const char *> argv;
    for (const QByteArray &argument : arguments)
        argv.append(argument.constData());
    options.parse(argv.size(), argv.constData());
    return options;
}

StartupPlan planFor(const QString &commandLine)
{
    return StartupPlan::fromOptions(parsed(commandLine), commandLine.split(QLatin1Char(' ')));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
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
        QTest::addColumn<QString>("file");
        const QSize defaultSize(800, 450);
        const QPoint current(3, 4);
        QTest::newRow("trailing file") << "player movie.mp4"
                                       << "gl" << defaultSize << current << false << QStringList()
                                       << QStringList() << "movie.mp4";
        QTest::newRow("file after an option value")
            << "player -vo QT movie.mp4"
            << "QT" << defaultSize << current << false << QStringList() << QStringList()
            << "movie.mp4";
        QTest::newRow("file after a flag is not played")
            << "player -fullscreen movie.mp4"
            << "gl" << defaultSize << current << true << QStringList() << QStringList() << "";
        QTest::newRow("renderer from the executable")
            << "player-x11 movie.mp4"
            << "x11" << defaultSize << current << false << QStringList() << QStringList()
            << "movie.mp4";
        QTest::newRow("-vo wins over the executable")
            << "player-x11 -vo qt"
            << "qt" << defaultSize << current << false << QStringList() << QStringList() << "";
        QTest::newRow("x alone keeps y") << "player -x 10 -width 640 --height=360"
                                         << "gl" << QSize(640, 360) << QPoint(10, 4) << false
                                         << QStringList() << QStringList() << "";
        QTest::newRow("both coordinates") << "player -x 10 -y 20"
                                          << "gl" << defaultSize << QPoint(10, 20) << false
                                          << QStringList() << QStringList() << "";
        QTest::newRow("ao at commas") << "player -ao alsa,pulse"
                                      << "gl" << defaultSize << current << false
                                      << QStringList{"alsa", "pulse"} << QStringList() << "";
        QTest::newRow("ao at semicolons") << "player -ao alsa;pulse;"
                                          << "gl" << defaultSize << current << false
                                          << QStringList{"alsa", "pulse"} << QStringList() << "";
        QTest::newRow("semicolons win over commas")
            << "player -ao a;b,c"
            << "gl" << defaultSize << current << false << QStringList{"a", "b,c"} << QStringList()
            << "";
        QTest::newRow("decoders, empty parts dropped")
            << "player -vd vaapi;;FFmpeg"
            << "gl" << defaultSize << current << false << QStringList()
            << QStringList{"vaapi", "FFmpeg"} << "";
        QTest::newRow("decoders long form") << "player --decoders=cuda"
                                            << "gl" << defaultSize << current << false
                                            << QStringList() << QStringList{"cuda"} << "";
        QTest::newRow("-f wins over the trailing file")
            << "player -f a.mkv b.mkv"
            << "gl" << defaultSize << current << false << QStringList() << QStringList() << "a.mkv";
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
        QFETCH(QString, file);
        const StartupPlan plan = planFor(commandLine);
        QCOMPARE(plan.rendererName, renderer);
        QCOMPARE(plan.size, size);
        QCOMPARE(plan.position(QPoint(3, 4)), position);
        QCOMPARE(plan.fullScreen, fullScreen);
        QCOMPARE(plan.hasAudioBackends, !audioBackends.isEmpty());
        QCOMPARE(plan.audioBackends, audioBackends);
        QCOMPARE(plan.decoderNames, decoders);
        QCOMPARE(plan.file, file);
    }

    void absoluteMediaPath_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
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
        QTest::newRow("-desktop") << "software"
                                  << "/usr/bin/player-desktop"
                                  << "desktop";
        QTest::newRow("-es2 with extension") << "desktop"
                                             << "player-es2.exe"
                                             << "es2";
        QTest::newRow("-angle, Windows path") << ""
                                              << "C:\\Apps\\Player-Angle.exe"
                                              << "angle";
        QTest::newRow("-sw") << ""
                             << "player-sw"
                             << "software";
        QTest::newRow("-software") << ""
                                   << "player-software"
                                   << "software";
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
        QTest::newRow("desktop") << "desktop" << int(Config::Software)
                                 << int(Qt::AA_UseDesktopOpenGL);
        QTest::newRow("store: software")
            << "" << int(Config::Software) << int(Qt::AA_UseSoftwareOpenGL);
        QTest::newRow("store: es") << "" << int(Config::OpenGLES) << int(Qt::AA_UseOpenGLES);
        QTest::newRow("store: auto") << "" << int(Config::Auto) << -1;
        QTest::newRow("unknown text") << "vulkan" << int(Config::Desktop) << -1;
    }
    void openGLBackendAttributes()
    {
        QFETCH(QString, option);
        QFETCH(int, stored);
        QFETCH(int, attribute);
        const Qt::ApplicationAttribute flavours[] = {Qt::AA_UseOpenGLES, Qt::AA_UseDesktopOpenGL,
                                                     Qt::AA_UseSoftwareOpenGL};
        for (Qt::ApplicationAttribute flavour : flavours)
            QCoreApplication::setAttribute(flavour, false);
        Config::instance().setOpenGLType(Config::OpenGLType(stored));
        set_opengl_backend(option, QStringLiteral("/usr/bin/player"));
        for (Qt::ApplicationAttribute flavour : flavours)
            QCOMPARE(QCoreApplication::testAttribute(flavour), int(flavour) == attribute);
    }

    void translations()
    {
        const char *source = " value1 ... valueN";
        load_qm({QStringLiteral("nosuch")}, QStringLiteral("zh_CN"));
        QCOMPARE(QCoreApplication::translate("QOption", source), QString::fromLatin1(source));
        load_qm({QStringLiteral("player")}, QStringLiteral("zh_CN"));
        QCOMPARE(QCoreApplication::translate("QOption", source), QString::fromUtf8(" 值1 ... 值N"));
    }

    void logRecords()
    {
        const QString path = m_dir.filePath(QStringLiteral("records.txt"));
        QVERIFY(openLogFile(path));
        qDebug("first %d", 1);
        qWarning("second");
        qCritical("third");
        qInfo("fourth");
        qDebug("%s", "fünf");
        closeLogFile();
        QCOMPARE(readFile(path), QByteArray("Debug: first 1\nWarning: second\nCritical: third\n"
                                            "fourth\nDebug: fünf\n"));
    }

    void logFileThatCannotBeOpened()
    {
        MessageLog log;
        const QString blocker = m_dir.filePath(QStringLiteral("a-file"));
        QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
        const QString path = blocker + QStringLiteral("/log.txt");
        QVERIFY(!openLogFile(path));
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.warnings().first().startsWith(
                     QStringLiteral("Failed to open log file '%1': ").arg(path)),
                 qPrintable(log.warnings().first()));
        qDebug("still recorded");
        QVERIFY(log.debugs().contains(QStringLiteral("still recorded")));
    }

    void logFilePlace()
    {
        MessageLog log;
        const QString writable = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(writable));
        const QString data = m_dir.filePath(QStringLiteral("data"));
        QCOMPARE(chooseLogFilePath(QStringLiteral("log.txt"), writable, data),
                 writable + QStringLiteral("/log.txt"));
        QVERIFY(log.isEmpty());

        const QString notWritable = m_dir.filePath(QStringLiteral("missing/bin"));
        QCOMPARE(chooseLogFilePath(QStringLiteral("log.txt"), notWritable, data),
                 data + QStringLiteral("/log.txt"));
        QCOMPARE(log.debugs(), QStringList{QStringLiteral("executable dir is not writable. log to ")
                                           + data + QStringLiteral("/log.txt")});

        const QString absolute = m_dir.filePath(QStringLiteral("elsewhere.txt"));
        QCOMPARE(chooseLogFilePath(absolute, notWritable, data), absolute);
    }

    void commonOptionsLogFileAndLevel()
    {
        const QString pattern = m_dir.filePath(QStringLiteral("log-%1.txt"));
        do_common_options(parsed(QStringLiteral("player -log warning -logfile ") + pattern));
        qDebug("into the file");
        closeLogFile();
        QCOMPARE(qgetenv("VEVU_LOG"), QByteArray("warning"));
        const QByteArray written = readFile(m_dir.filePath(QStringLiteral("log-Player.txt")));
        QVERIFY2(written.endsWith("Debug: into the file\n"), written.constData());
    }

    void emptyLogFileNameKeepsTheHandler()
    {
        MessageLog log;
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
        QFileOpenEvent open(url);
        QVERIFY(QCoreApplication::sendEvent(QCoreApplication::instance(), &open));
        QCOMPARE(target.played, QList<QUrl>{url});

        QObject other;
        QVERIFY(!filter.eventFilter(&other, &open));
        QEvent unrelated(QEvent::LanguageChange);
        QVERIFY(!filter.eventFilter(QCoreApplication::instance(), &unrelated));
        QCOMPARE(target.played.size(), 1);

        AppEventFilter withoutTarget;
        QVERIFY(withoutTarget.eventFilter(QCoreApplication::instance(), &open));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
