#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The built program's exits before any window (its help text and its decoder listing) and the
// log file of a process that dies of a fatal message.
class tst_StartupProcess : public QObject
{
    Q_OBJECT

private:
    // Runs the player with `arguments` and returns everything it printed; fails on a non-zero
    // exit code.
    QString run(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(PLAYER_EXECUTABLE), arguments);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return QStringLiteral("<timed out>");
        }
        m_exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromUtf8(process.readAll());
    }

    int m_exitCode = -1;

private Q_SLOTS:
    void help_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("-h") << "-h";
        QTest::newRow("--help") << "--help";
        QTest::newRow("-help") << "-help";
    }
    void help()
    {
        QFETCH(QString, option);
        const QString output = run({QStringLiteral("-logfile"), QString(), option});
        QCOMPARE(m_exitCode, 0);
        // A help line: two spaces, the name in a 33-character field, the description.
        auto line = [](const char *name, const char *description) {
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
        for (const QString &text : expected)
            QVERIFY2(output.contains(text), qPrintable(text + QStringLiteral("\nin\n") + output));
        // Empty defaults print nothing.
        QVERIFY(!output.contains(QStringLiteral("(default: )")));
    }

    void decoderListing()
    {
        const QString output = run({QStringLiteral("-vd-list")});
        QCOMPARE(m_exitCode, 0);
        QVERIFY2(output.contains(QStringLiteral("- FFmpeg:")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("- VAAPI:")), qPrintable(output));
    }

    void fatalRecordIsWrittenBeforeTheAbort()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("fatal.txt"));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(FATAL_HELPER), {log});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        const QString console = QString::fromUtf8(process.readAll());
        QVERIFY2(console.contains(QStringLiteral("Debug: before\n")), qPrintable(console));
        QVERIFY2(console.contains(QStringLiteral("Fatal: gone: 42\n")), qPrintable(console));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Debug: before\nFatal: gone: 42\n"));
    }

    void unknownOptionStillExitsOnHelp()
    {
        const QString output = run({QStringLiteral("-logfile"), QString(),
                                    QStringLiteral("-nosuch"), QStringLiteral("--help")});
        QCOMPARE(m_exitCode, 0);
        QVERIFY2(output.contains(QStringLiteral("unknown option")), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(tst_StartupProcess)
#include "tst_startup_process.moc"
