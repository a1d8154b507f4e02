// The built program in a desktop of its own: what a start with a renderer without OpenGL loads
// and shows, and the engine IPC socket that scripts and benchmarks may ask for.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The refusal test searches the player's whole output for this text, so it has to stay a literal
// part of the message the player prints.
const char kRefused[] = "engine IPC socket refused";

// Succeeds only if the program started, ended within 60 seconds and returned 0; a failed start
// makes waitForFinished return false. The -y option lets it overwrite the target without asking,
// since nobody would answer.
bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                              QStringLiteral("error"), QStringLiteral("-y")}
                      + arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// Reports no failure of its own: a tool that can't start or finds no window gives an empty string,
// which pictureMiddle takes as no window yet.
QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The player as a person starts it, with its output collected.
class PlayerProcess
{
public:
    // Returns without waiting for the start. A program that can't be started shows up in waitFor,
    // which sees the NotRunning state and gives up early. The caller's arguments follow the fixed
    // ones, which put a 480x360 window at the top left corner.
    PlayerProcess(const QStringList &arguments, const QString &runtimeDir)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        m_process.setProcessEnvironment(environment);
        // With both channels in one stream, waitFor and output find a message whether it went to
        // standard output or standard error.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(PLAYER_EXECUTABLE),
                        QStringList{QStringLiteral("-ao"), QStringLiteral("null"),
                                    QStringLiteral("-logfile"), QString(), QStringLiteral("-x"),
                                    QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"),
                                    QStringLiteral("-width"), QStringLiteral("480"),
                                    QStringLiteral("-height"), QStringLiteral("360")}
                            + arguments);
    }
    // Asks for a normal end first and kills after ten seconds, so no player outlives its test.
    // engineIpcRefusals relies on this: it compares the folder after the object is gone.
    ~PlayerProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The output is kept across calls, so text printed before the call counts at once. The wait
    // also stops when the process has ended, and the second contains() then decides: a player that
    // exits early without the text gives false without using up the full time.
    bool waitFor(const QString &text, int ms = 30000)
    {
        return QTest::qWaitFor(
                   [&] {
                       m_output += QString::fromUtf8(m_process.readAll());
                       return m_output.contains(text) || m_process.state() == QProcess::NotRunning;
                   },
                   ms)
               && m_output.contains(text);
    }
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    qint64 pid() const { return m_process.processId(); }

    // Whether the process has Mesa's OpenGL driver (or its LLVM compiler) mapped.
    bool hasOpenGLDriver() const
    {
        // The maps file lists the files mapped into the process by path, so a name match finds a
        // library whether it was linked or loaded later. An ended process has the id 0, its file
        // can't be opened and the answer is false.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid()));
        if (!maps.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = maps.readAll();
        for (const char *library : {"swrast_dri", "libgallium", "libLLVM", "libGLX_mesa"})
            if (text.contains(library))
                return true;
        return false;
    }

    // What the X server shows in the middle of the picture area of the player's window.
    QColor pictureMiddle() const
    {
        // The search prints one window id per line, and the first one is taken.
        const QString window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(pid())})
                                   .section(QLatin1Char('\n'), 0, 0);
        // An invalid colour is not red, so the polling caller tries again until the window is
        // there.
        if (window.isEmpty())
            return QColor();
        // The shell form prints lines such as WIDTH=480; each is split at its equals sign and kept
        // as a number. A key that is absent reads as 0 further down.
        QMap<QString, int> geometry;
        const QStringList lines =
            xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines)
            geometry.insert(line.section(QLatin1Char('='), 0, 0),
                            line.section(QLatin1Char('='), 1).toInt());
        // The controls take the bottom of the window; a third of the height is picture.
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        // Screen coordinates, since the grab is of the root window: a 480x360 window at 0,0 is
        // sampled at 240,120. A point outside the grabbed image gives an invalid colour.
        return screen.pixelColor(
            geometry.value(QStringLiteral("X")) + geometry.value(QStringLiteral("WIDTH")) / 2,
            geometry.value(QStringLiteral("Y")) + geometry.value(QStringLiteral("HEIGHT")) / 3);
    }

private:
    QProcess m_process;
    QString m_output;
};

// The limits leave room for the rounding of the YUV conversion, which need not give back exactly
// 255,0,0.
bool isRed(const QColor &c)
{
    return c.isValid() && c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

} // namespace

// The clip and the runtime folder are made once and shared by the tests, while each data row
// starts a player of its own. A test that changes the folder therefore has to set it back.
class tst_PlayerProcess : public QObject
{
    Q_OBJECT

private:
    // Lies one level below m_dir, so a socket name with "../" would land in m_dir, where the
    // refusal test looks for it.
    QString runtimeDir() const { return m_dir.filePath(QStringLiteral("runtime")); }
    QString clip() const { return m_dir.filePath(QStringLiteral("red.mp4")); }

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(runtimeDir()));
        // Mode 0700 is a precondition of the socket test: the player is expected to refuse a
        // folder that others can enter.
        QVERIFY(QFile::setPermissions(runtimeDir(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Thirty seconds of one colour: long enough for the seek to second 12, and the sampled
        // pixel is red in whichever frame is on screen.
        QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=c=red:s=320x240:r=25:d=30"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip()}));
    }

    // A renderer without OpenGL starts without the OpenGL driver and shows the picture; an
    // OpenGL one loads the driver, as it must.
    void startShowsThePicture_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("openGL");
        QTest::newRow("qt") << "qt" << false;
        QTest::newRow("gl") << "gl" << true;
    }
    void startShowsThePicture()
    {
        QFETCH(QString, renderer);
        QFETCH(bool, openGL);
        PlayerProcess player({QStringLiteral("-vo"), renderer, clip()}, runtimeDir());
        QVERIFY2(player.waitFor(QStringLiteral("first frame shown")), qPrintable(player.output()));
        // Checked after the first frame, when the renderer has been set up. The "gl" row also
        // guards the library names: if they no longer matched, it would fail, while "qt" alone
        // would still pass.
        QCOMPARE(player.hasOpenGLDriver(), openGL);
        // The macro evaluates its expression again on each try, so each try takes a new picture of
        // the screen.
        QTRY_VERIFY_WITH_TIMEOUT(isRed(player.pictureMiddle()), 10000);
    }

    // The socket lies in the runtime folder, reachable by its user only, and takes the engine's
    // commands: a key-frame seek is reported like the player's own.
    void engineIpcTakesCommands()
    {
        const QString name = QStringLiteral("engine.sock");
        PlayerProcess player({QStringLiteral("-vo"), QStringLiteral("qt"),
                              QStringLiteral("-engine-ipc"), name, clip()},
                             runtimeDir());
        QVERIFY2(player.waitFor(QStringLiteral("first frame shown")), qPrintable(player.output()));
        const QString path = QDir(runtimeDir()).filePath(name);
        const QFileInfo socket(path);
        QVERIFY(socket.exists());
        QCOMPARE(
            socket.permissions()
                & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
        QLocalSocket ipc;
        ipc.connectToServer(path);
        QVERIFY(ipc.waitForConnected(5000));
        // One JSON object per line. The third carries a request id, by which its reply is told
        // from the other replies and from events.
        ipc.write("{\"command\": [\"set_property\", \"pause\", true]}\n"
                  "{\"command\": [\"seek\", \"12\", \"absolute+keyframes\"]}\n"
                  "{\"command\": [\"get_property\", \"pause\"], \"request_id\": 7}\n");
        QVERIFY(ipc.waitForBytesWritten(5000));
        QVERIFY2(player.waitFor(QStringLiteral("frame after seek shown")),
                 qPrintable(player.output()));
        QByteArray replies;
        // The reply may arrive in pieces, so each try appends what has come so far and searches
        // the whole.
        QTRY_VERIFY_WITH_TIMEOUT((replies += ipc.readAll()).contains("\"request_id\":7"), 5000);
        // The value true shows that the first command took effect, not merely that the socket
        // answers.
        QVERIFY2(replies.contains("{\"data\":true,\"request_id\":7,\"error\":\"success\"}"),
                 replies.constData());
    }

    // Names that would reach outside the runtime folder, replace a file, or a folder others can
    // enter: refused with a message, nothing created or removed, and the player plays on.
    void engineIpcRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("openFolder");
        QTest::newRow("parent folder") << "../escape.sock" << false;
        QTest::newRow("sub folder") << "sub/engine.sock" << false;
        QTest::newRow("existing file") << "taken" << false;
        QTest::newRow("folder open to others") << "open.sock" << true;
    }
    void engineIpcRefusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, openFolder);
        QFile taken(QDir(runtimeDir()).filePath(QStringLiteral("taken")));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("kept");
        taken.close();
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (openFolder)
            QFile::setPermissions(runtimeDir(), ownerOnly | QFile::ReadOther | QFile::ExeOther);
        // QDir counts sockets as system files on Unix; without that flag a socket created by
        // mistake would not be in the list.
        const QStringList before = QDir(runtimeDir()).entryList(QDir::AllEntries | QDir::System);
        {
            // The inner block ends the player before the folder is listed again, so what it does
            // while exiting is compared too.
            PlayerProcess player({QStringLiteral("-vo"), QStringLiteral("qt"),
                                  QStringLiteral("-engine-ipc"), name, clip()},
                                 runtimeDir());
            QVERIFY2(player.waitFor(QStringLiteral("first frame shown")),
                     qPrintable(player.output()));
            QVERIFY2(player.output().contains(QLatin1String(kRefused)),
                     qPrintable(player.output()));
        }
        // Set back before the comparisons, because a failing QCOMPARE returns from the test and
        // later rows use the same folder.
        QFile::setPermissions(runtimeDir(), ownerOnly);
        QCOMPARE(QDir(runtimeDir()).entryList(QDir::AllEntries | QDir::System), before);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("escape.sock"))));
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), QByteArray("kept"));
    }
};

// Needs a GUI application object, since pictureMiddle grabs the primary screen.
QTEST_MAIN(tst_PlayerProcess)
#include "tst_player_process.moc"
