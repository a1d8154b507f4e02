/*
 * Starts the player as a separate process and watches it from outside, through two channels. The
 * play order is read and advanced over the MPRIS interface on the session bus; the window's place
 * and size come from the X tools xdotool, xwininfo and xprop. The cases therefore need a session
 * bus, an X display with a window manager, and ffmpeg for the clips made in initTestCase. A case
 * starts its own player, polls until the expected state shows up, and ends the process when its
 * Player object goes out of scope.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

const QString kMpris = QStringLiteral("org.mpris.MediaPlayer2.KYRPlayer");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Returns what the program printed within ten seconds. A program that cannot be started gives an
// empty text, the same as one that prints nothing.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLatin1(process.readAllStandardOutput());
}

// Reads a property through the standard Get call. While the player does not answer properly the
// result is an invalid QVariant, which the polling callers see as a value that does not match yet.
QVariant playerProperty(const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kMpris, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kPlayer << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its value in a D-Bus variant, so it has to be unwrapped once more.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QString playingUrl()
{
    // QtDBus leaves a map inside a variant undecoded, as a QDBusArgument; the cast turns it into a
    // QVariantMap.
    const QDBusArgument map = playerProperty(QStringLiteral("Metadata")).value<QDBusArgument>();
    return qdbus_cast<QVariantMap>(map).value(QStringLiteral("xesam:url")).toString();
}

} // namespace

// The real program started from a command line in a desktop: several files and "--", and the
// window placed where -x and -y say, whole on the screen.
class tst_CommandLineDesktop : public QObject
{
    Q_OBJECT
private:
    struct Player {
        QProcess process;
        qint64 pid = 0;
        // Runs on an early return from a failed check as well, so a failing row leaves no player
        // behind to hold the bus name or cover the screen for the next one.
        ~Player()
        {
            if (process.state() != QProcess::NotRunning) {
                ::kill(pid_t(pid), SIGKILL);
                process.waitForFinished(10000);
            }
        }
    };

    bool start(Player &player, const QStringList &arguments)
    {
        player.process.setProcessChannelMode(QProcess::ForwardedChannels);
        // The fixed options stand before the test's own, since a "--" in those would turn what
        // follows into file names.
        player.process.start(QStringLiteral(PLAYER_EXECUTABLE),
                             QStringList{QStringLiteral("-vo"), QStringLiteral("qt"),
                                         QStringLiteral("-ao"), QStringLiteral("null")}
                                 + arguments);
        if (!player.process.waitForStarted(10000))
            return false;
        player.pid = player.process.processId();
        return true;
    }

    // The X window of the player, once the window manager shows it.
    static QString windowOf(const Player &player)
    {
        // Up to 200 tries with 50 ms between them: about ten seconds, plus the time xdotool itself
        // takes.
        for (int i = 0; i < 200; ++i) {
            const QString ids = run(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--pid"), QString::number(player.pid)});
            if (!ids.trimmed().isEmpty())
                return ids.split(QLatin1Char('\n')).first().trimmed();
            // Waits with the event loop running, so this program's own window keeps responding to
            // the window manager.
            QTest::qWait(50);
        }
        return QString();
    }

    // The frame the window manager drew around the window: contents plus its extents.
    static QRect frameOf(const QString &window)
    {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        auto number = [&info](const char *label) {
            // Picks the number after a label, for example 500 from "Width: 500". The optional
            // minus sign is for windows that begin left of or above the screen. A label that is
            // not found gives 0.
            const QRegularExpression re(QString::fromLatin1(label)
                                        + QStringLiteral(":\\s+(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        const QString extents =
            run(QStringLiteral("xprop"),
                {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
        const QRegularExpressionMatch e =
            QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
        // The property lists left, right, top, bottom, while QMargins takes left, top, right,
        // bottom, hence the order 1, 3, 2, 4. With "= 4, 4, 24, 4" and contents of 500x300 at
        // 4,24, the frame is 508x328 at 0,0. Without the property the margins are 0 and the frame
        // equals the contents.
        const QMargins margins(e.captured(1).toInt(), e.captured(3).toInt(), e.captured(2).toInt(),
                               e.captured(4).toInt());
        return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                     number("Width"), number("Height"))
            .marginsAdded(margins);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const QString &name :
             {QStringLiteral("a.mkv"), QStringLiteral("b c.mkv"), QStringLiteral("-dash.mkv")}) {
            // The full path keeps ffmpeg from reading "-dash.mkv" as an option.
            QCOMPARE(QProcess::execute(
                         QStringLiteral("ffmpeg"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                          QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc=s=160x120:r=25:d=5"), QStringLiteral("-c:v"),
                          QStringLiteral("mpeg4"), m_dir.filePath(name)}),
                     0);
        }
        // A window in the top left corner: the window manager would put a new one elsewhere.
        m_blocker.setWindowTitle(QStringLiteral("blocker"));
        m_blocker.setGeometry(0, 0, 300, 200);
        m_blocker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_blocker));
    }

    void filesPlayInTheirOrder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("order"); // the play list from the first
        QTest::newRow("two files")
            << QStringList{"a.mkv", "b c.mkv"} << QStringList{"a.mkv", "b c.mkv"};
        // The space in "b c.mkv" is sent as %20. The files are in reverse alphabetical order, so a
        // player that sorted them would fail.
        QTest::newRow("file URLs, as a file manager gives them") << QStringList{
            QUrl::fromLocalFile(m_dir.filePath("b c.mkv")).toString(QUrl::FullyEncoded),
            QUrl::fromLocalFile(m_dir.filePath("a.mkv"))
                .toString(QUrl::FullyEncoded)} << QStringList{"b c.mkv", "a.mkv"};
        // "b c.mkv" must not be swallowed as a value of the flag before it, and "-dash.mkv" must
        // count as a file because it follows "--".
        QTest::newRow("after a flag and --")
            << QStringList{"-fullscreen", "b c.mkv", "--", "-dash.mkv"}
            << QStringList{"b c.mkv", "-dash.mkv"};
    }
    void filesPlayInTheirOrder()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, order);
        // The player inherits this directory, which is how the bare file names in the rows are
        // found.
        QDir::setCurrent(m_dir.path());
        Player player;
        QVERIFY(start(player, arguments));
        // The bus name appears some time after the process has started, and the property reads
        // below need it.
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(kMpris), 15000);
        // Walks the play list: wait for the file's URL, check CanGoNext, then send Next. For
        // "a.mkv", "b c.mkv" that means true and a Next at the first file, false and no Next at
        // the second.
        for (const QString &file : order) {
            const QString url =
                QString::fromUtf8(QUrl::fromLocalFile(m_dir.filePath(file)).toEncoded());
            QTRY_COMPARE_WITH_TIMEOUT(playingUrl(), url, 15000);
            // Compared by name, so a row must not list its last file twice.
            const bool last = file == order.last();
            QTRY_COMPARE_WITH_TIMEOUT(playerProperty(QStringLiteral("CanGoNext")).toBool(), !last,
                                      5000);
            if (!last)
                QDBusConnection::sessionBus().call(
                    QDBusMessage::createMethodCall(kMpris, kPath, kPlayer, QStringLiteral("Next")));
        }
    }

    void windowIsPlacedOnceOnTheScreen_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The expected top left corner of the frame; -1,-1 means that the row expects no
        // particular place, just one within the screen.
        QTest::addColumn<QPoint>("frameAt");
        QTest::newRow("-x 0 -y 0")
            << QStringList{"-x", "0", "-y", "0", "-width", "500", "-height", "300"} << QPoint(0, 0);
        // Asks for a right edge at 1400 and a bottom edge at 1000, so the window has to be moved
        // if the screen is narrower or lower than that.
        QTest::newRow("overhanging is moved in")
            << QStringList{"-x", "900", "-y", "700", "-width", "500", "-height", "300"}
            << QPoint(-1, -1);
    }
    void windowIsPlacedOnceOnTheScreen()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QPoint, frameAt);
        Player player;
        QVERIFY(start(player, arguments));
        const QString window = windowOf(player);
        QVERIFY(!window.isEmpty());
        // The window can be visible before the window manager has finished placing it and setting
        // its frame extents.
        QTest::qWait(300);
        const QRect frame = frameOf(window);
        const QRect screen(QPoint(0, 0), m_blocker.screen()->size());
        // The frame may touch the screen's edges; contains() counts them as inside.
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(frame.x())
                                                        .arg(frame.y())
                                                        .arg(frame.width())
                                                        .arg(frame.height())));
        if (frameAt != QPoint(-1, -1))
            QCOMPARE(frame.topLeft(), frameAt);
        // xwininfo reports the contents without the frame, so -width and -height are checked
        // against the contents. This also shows that moving the window in did not shrink it.
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        QVERIFY2(info.contains(QStringLiteral("Width: 500"))
                     && info.contains(QStringLiteral("Height: 300")),
                 qPrintable(info));
    }

private:
    QTemporaryDir m_dir;
    // A widget as a member needs the application object first; QTEST_MAIN creates that before the
    // test object.
    QWidget m_blocker;
};

QTEST_MAIN(tst_CommandLineDesktop)
#include "tst_commandline_desktop.moc"
