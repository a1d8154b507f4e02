/*
 * Checks how settings, play list and history files are moved from an old data directory to a new
 * one, and how the old directory is found. Each row of migration_data() describes the files on
 * both sides, those that should move and the exact warnings. migration() builds that state in a
 * temporary directory, runs the move once and compares contents as well as existence. findOldDir()
 * works in the real home directory of the process, so it needs one set aside for the test.
 */
#include "MessageLog.h"
#include "OldDataMigration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A missing or unreadable file gives an empty array. The contents used here are not empty, so a
// lost file cannot pass for an intact one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file could be opened and took all the bytes. It does not create directories, so
// the parent must exist.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Old and new contents differ for the same name, which lets the test tell a moved file from one
// that was already there.
QByteArray oldContent(const QString &name)
{
    return "old " + name.toUtf8();
}

QByteArray newContent(const QString &name)
{
    return "new " + name.toUtf8();
}

} // namespace

class TestOldDataMigration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void migration_data();
    void migration();
    void findOldDir();
};

void TestOldDataMigration::migration_data()
{
    QTest::addColumn<QStringList>("oldFiles");
    QTest::addColumn<QStringList>("newFiles");
    QTest::addColumn<bool>("newDirExists");
    QTest::addColumn<QStringList>("moved");
    QTest::addColumn<QStringList>("warnings");

    const QStringList all{"Player.ini", "playlist.qds", "history.qds"};
    QTest::newRow("everything") << all << QStringList{} << true << all << QStringList{};
    QTest::newRow("history only") << QStringList{"history.qds"} << QStringList{} << true
                                  << QStringList{"history.qds"} << QStringList{};
    // One blocked file does not stop the others: the play list stays behind with a warning while
    // settings and history move.
    QTest::newRow("play list already there")
        << all << QStringList{"playlist.qds"} << true << QStringList{"Player.ini", "history.qds"}
        << QStringList{"error to move old playlist data"};
    QTest::newRow("history already there")
        << QStringList{"playlist.qds", "history.qds"} << QStringList{"history.qds"} << true
        << QStringList{"playlist.qds"} << QStringList{"error to move old history data"};
    // The new directory is not created by the move, so each of the three files fails with a
    // warning of its own, in this order.
    QTest::newRow("no place to copy to")
        << all << QStringList{} << false << QStringList{}
        << QStringList{"error to move old config data", "error to move old playlist data",
                       "error to move old history data"};
    // Settings in the new place mean that the migration was done before. Nothing moves then, not
    // even the play list and history that are absent there, and no warning is given.
    QTest::newRow("settings already migrated")
        << all << QStringList{"Player.ini"} << true << QStringList{} << QStringList{};
}

void TestOldDataMigration::migration()
{
    QFETCH(QStringList, oldFiles);
    QFETCH(QStringList, newFiles);
    QFETCH(bool, newDirExists);
    QFETCH(QStringList, moved);
    QFETCH(QStringList, warnings);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString oldDir = root.filePath(QStringLiteral("old"));
    const QString newDir = root.filePath(QStringLiteral("new"));
    QVERIFY(QDir().mkpath(oldDir));
    // Rows that list new files must also set newDirExists, or writing those files fails.
    if (newDirExists)
        QVERIFY(QDir().mkpath(newDir));
    for (const QString &name : oldFiles)
        QVERIFY(writeFile(oldDir + '/' + name, oldContent(name)));
    for (const QString &name : newFiles)
        QVERIFY(writeFile(newDir + '/' + name, newContent(name)));

    // The log has to exist before run() so that it can collect the warnings. They are compared as
    // a list, so order and number count too.
    MessageLog log;
    OldDataMigration(oldDir, newDir)
        .run(QStringLiteral("Player.ini"), newDir + QStringLiteral("/Player.ini"));
    QCOMPARE(log.warnings(), warnings);

    for (const QString &name : oldFiles) {
        const QString oldPath = oldDir + '/' + name;
        const QString newPath = newDir + '/' + name;
        if (moved.contains(name)) {
            QVERIFY2(!QFileInfo::exists(oldPath), qPrintable(name));
            QCOMPARE(readFile(newPath), oldContent(name));
            continue;
        }
        // Whatever failed or was skipped, the old file is still there, intact, and a file that
        // was already in the new place is untouched.
        QCOMPARE(readFile(oldPath), oldContent(name));
        if (newFiles.contains(name))
            QCOMPARE(readFile(newPath), newContent(name));
        else
            QVERIFY2(!QFileInfo::exists(newPath), qPrintable(name));
    }
}

void TestOldDataMigration::findOldDir()
{
    // The test deletes .VeVU in the home directory below, so it stops here unless the last part of
    // the home path is its own name.
    QVERIFY2(QDir::home().dirName() == QLatin1String("tst_olddatamigration"),
             "run through ctest, which gives the test a home directory of its own");
    const QString inHome = QDir::homePath() + QStringLiteral("/.VeVU");
    QVERIFY(QDir(inHome).removeRecursively());
    // The empty result expected next holds only without a data directory beside the program.
    QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/data"));
    QCOMPARE(OldDataMigration::findOldDir(), QString());
    QVERIFY(QDir().mkpath(inHome));
    QCOMPARE(OldDataMigration::findOldDir(), inHome);
    QVERIFY(QDir(inHome).removeRecursively());
}

QTEST_GUILESS_MAIN(TestOldDataMigration)
#include "tst_olddatamigration.moc"
