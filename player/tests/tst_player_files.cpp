// The real player program and its stored files under faults a person meets: logout or kill
// (SIGTERM, SIGINT, SIGHUP), a kill in the middle of exiting, a full disk, damaged files.
#include "PlayListItem.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr int kWaitMs = 20000;

// The player with a file size limit of its own, as a full disk would refuse its writes.
class PlayerProcess : public QProcess
{
public:
    rlim_t fileSizeLimit = RLIM_INFINITY;

protected:
    void setupChildProcess() override
    {
        if (fileSizeLimit == RLIM_INFINITY)
            return;
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = fileSizeLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QList<PlayListItem> entries(const QString &prefix, int count)
{
    QList<PlayListItem> items;
    for (int i = 0; i < count; ++i) {
        PlayListItem item;
        item.setUrl(QStringLiteral("/media/%1-%2.mkv").arg(prefix).arg(i));
        item.setTitle(QStringLiteral("%1-%2.mkv").arg(prefix).arg(i));
        item.setDuration(60000 + i);
        items.append(item);
    }
    return items;
}

QByteArray stored(const QList<PlayListItem> &items)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << items;
    return data;
}

// The urls of a stored list, and whether it was whole.
QStringList storedUrls(const QByteArray &data, bool *whole = nullptr)
{
    QDataStream stream(data);
    PlayListItem::ListReport report;
    QStringList urls;
    for (const PlayListItem &item : PlayListItem::readList(stream, &report))
        urls.append(item.url());
    if (whole)
        *whole = !report.damaged();
    return urls;
}

QStringList urlsOf(const QList<PlayListItem> &items)
{
    QStringList urls;
    for (const PlayListItem &item : items)
        urls.append(item.url());
    return urls;
}

// Signals the player only: a process that already ended has no id, and kill(0, ...) would reach
// every process of this group.
void signalPlayer(const QProcess &player, int signalNumber)
{
    const qint64 pid = player.processId();
    if (pid > 0 && player.state() == QProcess::Running)
        ::kill(pid_t(pid), signalNumber);
}

} // namespace

class TestPlayerFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void quitSignalSavesEverything_data();
    void quitSignalSavesEverything();
    void killWhileExitingLeavesWholeFiles();
    void fullDiskKeepsThePreviousFiles();
    void damagedListSurvivesARun();
    void twoPlayersKeepBothHistories();

private:
    QString dataFile(const QString &name) const { return m_data + QStringLiteral("/") + name; }
    void start(PlayerProcess &player, const QStringList &files);
    bool waitForFirstFrame(PlayerProcess &player);
    void endWith(PlayerProcess &player, int signalNumber);

    QTemporaryDir m_media;
    QScopedPointer<QTemporaryDir> m_home;
    QString m_data;
    QString m_clip;
    QByteArray m_output;
};

void TestPlayerFiles::initTestCase()
{
    QVERIFY(m_media.isValid());
    m_clip = m_media.filePath(QStringLiteral("green.mkv"));
    QProcess ffmpeg;
    ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                 {"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                  "color=c=green:s=64x48:r=25:d=3", "-c:v", "mpeg4", m_clip});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
}

void TestPlayerFiles::init()
{
    m_home.reset(new QTemporaryDir);
    QVERIFY(m_home->isValid());
    m_data = m_home->filePath(QStringLiteral("data/Player"));
    QVERIFY(QDir().mkpath(m_data));
    m_output.clear();
}

void TestPlayerFiles::start(PlayerProcess &player, const QStringList &files)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    player.setProcessEnvironment(environment);
    player.setProcessChannelMode(QProcess::MergedChannels);
    player.start(QStringLiteral(PLAYER_EXECUTABLE),
                 QStringList{"-vo", "qt", "-ao", "null", "-logfile", ""} + files);
    QVERIFY(player.waitForStarted(kWaitMs));
}

bool TestPlayerFiles::waitForFirstFrame(PlayerProcess &player)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_output.contains("first frame shown at") && timer.elapsed() < kWaitMs) {
        if (!player.waitForReadyRead(200) && player.state() != QProcess::Running)
            return false;
        m_output += player.readAll();
    }
    return m_output.contains("first frame shown at");
}

void TestPlayerFiles::endWith(PlayerProcess &player, int signalNumber)
{
    QVERIFY(player.state() == QProcess::Running);
    signalPlayer(player, signalNumber);
    QVERIFY(player.waitForFinished(kWaitMs));
    m_output += player.readAll();
}

void TestPlayerFiles::quitSignalSavesEverything_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM (logout, kill)") << int(SIGTERM);
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP);
}

// Ended by a signal, the player saves the history, the play list and the settings, as when
// its window is closed, and exits normally.
void TestPlayerFiles::quitSignalSavesEverything()
{
    QFETCH(int, signalNumber);
    const QList<PlayListItem> list = entries(QStringLiteral("list"), 3);
    QVERIFY(writeFile(dataFile("playlist.qds"), stored(list)));
    QVERIFY(writeFile(dataFile("history.qds"), stored(entries(QStringLiteral("old"), 2))));
    PlayerProcess player;
    start(player, {m_clip});
    QVERIFY2(waitForFirstFrame(player), m_output.constData());
    endWith(player, signalNumber);
    QCOMPARE(player.exitStatus(), QProcess::NormalExit);
    QCOMPARE(player.exitCode(), 0);
    QVERIFY2(m_output.contains(QByteArray("Signal ") + QByteArray::number(signalNumber)),
             m_output.constData());

    QCOMPARE(storedUrls(readFile(dataFile("history.qds"))),
             (QStringList{m_clip, "/media/old-0.mkv", "/media/old-1.mkv"}));
    // The file of the command line joined the end of the list.
    QCOMPARE(storedUrls(readFile(dataFile("playlist.qds"))), urlsOf(list) << m_clip);
    QVERIFY(QFile::exists(dataFile("Player.ini")));
    // Written once each: one history save and one play list save, no leftovers.
    QCOMPARE(QDir(m_data).entryList(QDir::Files, QDir::Name),
             (QStringList{"Player.db", "Player.ini", "history.qds", "playlist.qds"}));
}

struct FileState {
    ino_t inode = 0;
    off_t size = -1;
    qint64 modifiedNs = 0;
    bool operator!=(const FileState &other) const
    {
        return inode != other.inode || size != other.size || modifiedNs != other.modifiedNs;
    }
};

FileState stateOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileState();
    return {info.st_ino, info.st_size,
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// SIGKILL during the exit leaves each list as it was or as it is written, never cut: the kill
// comes the moment the file is first touched (a writer in place would have truncated it), or
// a fixed time into the exit.
void TestPlayerFiles::killWhileExitingLeavesWholeFiles()
{
    const QList<PlayListItem> list = entries(QStringLiteral("big"), 40000);
    const QByteArray before = stored(list);
    for (int delayMs : {-1, 0, 5, 20}) {
        QVERIFY(writeFile(dataFile("playlist.qds"), before));
        const FileState untouched = stateOf(dataFile("playlist.qds"));
        PlayerProcess player;
        start(player, {});
        // Up and listening: the loaded list is what it saves.
        QTest::qWait(700);
        QVERIFY(player.state() == QProcess::Running);
        signalPlayer(player, SIGTERM);
        if (delayMs < 0) {
            QElapsedTimer waiting;
            waiting.start();
            while (!(stateOf(dataFile("playlist.qds")) != untouched) && waiting.elapsed() < kWaitMs
                   && player.state() == QProcess::Running)
                QThread::usleep(100);
        } else {
            QThread::msleep(ulong(delayMs));
        }
        signalPlayer(player, SIGKILL);
        QVERIFY(player.waitForFinished(kWaitMs));
        bool whole = false;
        const QStringList urls = storedUrls(readFile(dataFile("playlist.qds")), &whole);
        QVERIFY2(whole, qPrintable(QStringLiteral("cut by a kill %1 ms into the exit (-1: as the "
                                                  "file was touched)")
                                       .arg(delayMs)));
        QCOMPARE(urls.size(), list.size());
    }
}

// A full disk refuses the new files: the previous ones stay byte for byte, and the log says
// which file failed and why.
void TestPlayerFiles::fullDiskKeepsThePreviousFiles()
{
    const QByteArray history = stored(entries(QStringLiteral("old"), 19));
    QVERIFY(writeFile(dataFile("history.qds"), history));
    PlayerProcess player;
    player.fileSizeLimit = rlim_t(history.size());
    start(player, {m_clip});
    QVERIFY2(waitForFirstFrame(player), m_output.constData());
    endWith(player, SIGTERM);
    QCOMPARE(player.exitCode(), 0);
    QCOMPARE(readFile(dataFile("history.qds")), history);
    QVERIFY2(m_output.contains(
                 ("File open error: " + dataFile("history.qds") + ": File too large").toUtf8()),
             m_output.constData());
    QVERIFY(!QDir(m_data).entryList({"history.qds.*"}, QDir::Files).size());
}

// A play list cut in the middle: the player keeps its intact entries, says what it dropped,
// and keeps the damaged file beside the new one.
void TestPlayerFiles::damagedListSurvivesARun()
{
    const QList<PlayListItem> list = entries(QStringLiteral("list"), 30);
    const int cut = stored(list).size() * 6 / 10;
    const QByteArray damaged = stored(list).left(cut);
    // The records that end before the cut.
    int intact = 0;
    while (stored(list.mid(0, intact + 1)).size() <= cut)
        ++intact;
    QVERIFY(writeFile(dataFile("playlist.qds"), damaged));
    PlayerProcess player;
    start(player, {m_clip});
    QVERIFY2(waitForFirstFrame(player), m_output.constData());
    endWith(player, SIGTERM);
    QVERIFY2(
        m_output.contains(
            QStringLiteral("playlist.qds is damaged: kept %1 of 30 records").arg(intact).toUtf8()),
        m_output.constData());
    QCOMPARE(storedUrls(readFile(dataFile("playlist.qds"))), urlsOf(list.mid(0, intact)) << m_clip);
    QCOMPARE(readFile(dataFile("playlist.qds.bad")), damaged);
}

// Two players at once, each playing its own file: whichever ends last, the history holds both
// files and the entries from before.
void TestPlayerFiles::twoPlayersKeepBothHistories()
{
    const QString other = m_media.filePath(QStringLiteral("other.mkv"));
    QVERIFY(QFile::copy(m_clip, other) || QFile::exists(other));
    QVERIFY(writeFile(dataFile("history.qds"), stored(entries(QStringLiteral("old"), 3))));
    PlayerProcess first;
    start(first, {m_clip});
    QVERIFY2(waitForFirstFrame(first), m_output.constData());
    m_output.clear();
    PlayerProcess second;
    start(second, {other});
    QVERIFY2(waitForFirstFrame(second), m_output.constData());
    endWith(second, SIGTERM);
    endWith(first, SIGTERM);
    QCOMPARE(
        storedUrls(readFile(dataFile("history.qds"))),
        (QStringList{m_clip, other, "/media/old-0.mkv", "/media/old-1.mkv", "/media/old-2.mkv"}));
}

QTEST_GUILESS_MAIN(TestPlayerFiles)
#include "tst_player_files.moc"
