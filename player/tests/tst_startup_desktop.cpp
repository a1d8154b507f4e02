// The real program started again and again under the window manager, as a person starts it
// with a file (audio output null, a window position given), and closed through the window
// manager at once, while it loads, or once it plays: every run ends cleanly.
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kWaitMs = 30000;
constexpr int kStarts = 6;

QString run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(tool), arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

} // namespace

class tst_StartupDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startsAndClosesCleanly();

private:
    // Waits for the program's top-level window and returns its X id, empty when none came.
    QString windowOf(QProcess &player);
    // The program's visible top-level window now, empty when there is none.
    static QString visibleWindow(QProcess &player);

    QTemporaryDir m_dir;
    QString m_clip;
};

void tst_StartupDesktop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A ten-minute clip, small enough to be made in a moment.
    m_clip = m_dir.filePath(QStringLiteral("ten minutes.mkv"));
    QProcess ffmpeg;
    ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=s=160x120:r=25:d=600"), QStringLiteral("-c:v"),
                  QStringLiteral("mpeg4"), QStringLiteral("-g"), QStringLiteral("250"),
                  QStringLiteral("-q:v"), QStringLiteral("20"), m_clip});
    QVERIFY(ffmpeg.waitForFinished(120000));
    QCOMPARE(ffmpeg.exitCode(), 0);
}

QString tst_StartupDesktop::visibleWindow(QProcess &player)
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(player.processId()), QStringLiteral("--name"),
                QStringLiteral("KYR Player")})
        .section(QLatin1Char('\n'), 0, 0);
}

QString tst_StartupDesktop::windowOf(QProcess &player)
{
    QString window;
    const bool found = QTest::qWaitFor(
        [&] {
            window = visibleWindow(player);
            return !window.isEmpty() || player.state() == QProcess::NotRunning;
        },
        kWaitMs);
    return found ? window : QString();
}

// Closed at once after its window shows, while it loads the file, and after its first picture.
void tst_StartupDesktop::startsAndClosesCleanly()
{
    for (int i = 0; i < kStarts; ++i) {
        const int moment = i % 3; // 0 at once, 1 while loading, 2 once playing
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.insert(QLatin1String(name), home.path());
        QProcess player;
        player.setProcessEnvironment(environment);
        player.setProcessChannelMode(QProcess::MergedChannels);
        player.start(QStringLiteral(PLAYER_EXECUTABLE),
                     {QStringLiteral("-ao"), QStringLiteral("null"), QStringLiteral("-x"),
                      QStringLiteral("100"), QStringLiteral("-y"), QStringLiteral("40"), m_clip});
        QVERIFY(player.waitForStarted());
        const QString window = windowOf(player);
        QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("start %1: no window; %2")
                                                   .arg(i)
                                                   .arg(QString::fromLocal8Bit(player.readAll()))));
        QByteArray output;
        if (moment == 1) {
            QTest::qWait(150 + 100 * i);
        } else if (moment == 2) {
            QVERIFY(QTest::qWaitFor(
                [&] {
                    output += player.readAll();
                    return output.contains("first frame shown")
                           || player.state() == QProcess::NotRunning;
                },
                kWaitMs));
        }
        // As the window's close button does: through the window manager. The toolkit may give
        // the window a new X window when the renderer joins it, and the window manager ignores
        // a window it does not manage yet: the window is looked up and asked again then.
        QElapsedTimer closing;
        closing.start();
        QString target = window;
        do {
            run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), target});
            const QString now = visibleWindow(player);
            if (!now.isEmpty())
                target = now;
        } while (!player.waitForFinished(1000) && closing.elapsed() < kWaitMs);
        QVERIFY2(
            player.state() == QProcess::NotRunning,
            qPrintable(
                QStringLiteral("start %1 (closed at moment %2) does not end").arg(i).arg(moment)));
        output += player.readAll();
        QVERIFY2(player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0,
                 qPrintable(QStringLiteral("start %1 (closed at moment %2) ended with status %3, "
                                           "code %4:\n%5")
                                .arg(i)
                                .arg(moment)
                                .arg(player.exitStatus())
                                .arg(player.exitCode())
                                .arg(QString::fromLocal8Bit(output.right(3000)))));
    }
}

QTEST_MAIN(tst_StartupDesktop)
#include "tst_startup_desktop.moc"
