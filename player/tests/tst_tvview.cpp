/*
 * Tests the channel list from text to mouse click: first the parser on in-memory buffers, then the
 * choice of file, then the tree view built from it. The view tests place a tv.ini beside the
 * executable before they create the view, since the view finds its file through that location.
 * cleanup() removes it after each test, so the embedded file is in effect again for the next one.
 */
#include "ChannelFile.h"
#include "TVView.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Groups as "name: channel=address, ..." lines, so that a whole parse compares at once.
QStringList describe(const QList<ChannelGroup> &groups)
{
    // A group without a name or channels becomes ": ", which is why that entry opens the expected
    // list of so many rows.
    QStringList lines;
    for (const auto &group : groups) {
        QStringList channels;
        for (const auto &channel : group.channels)
            channels.append(channel.first + QLatin1Char('=') + channel.second);
        lines.append(group.name + QStringLiteral(": ") + channels.join(QStringLiteral(", ")));
    }
    return lines;
}

QString besideExecutable()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tv.ini");
}

} // namespace

class tst_TVView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // One test puts a directory at this path and others a file. Each call fails harmlessly on
        // the other kind, so together they clear both.
        QFile::remove(besideExecutable());
        QDir().rmdir(besideExecutable());
    }

    void readChannelFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("empty file") << QByteArray() << QStringList({": "});
        QTest::newRow("comments and empty lines")
            << QByteArray("# a comment\n\n#x=y\n") << QStringList({": "});
        QTest::newRow("a group with a channel") << QByteArray("News\nChannel A=live?id=7\n")
                                                << QStringList({": ", "News: Channel A=live?id=7"});
        QTest::newRow("channels before the first group")
            << QByteArray("One=a\nTwo=b\nSport\nThree=c\n")
            << QStringList({": One=a, Two=b", "Sport: Three=c"});
        QTest::newRow("'=' inside the address") << QByteArray("Q=http://host/play?a=1&b=2\n")
                                                << QStringList({": Q=http://host/play?a=1&b=2"});
        QTest::newRow("empty name and empty address")
            << QByteArray("=rtsp://cam\nBlank=\n") << QStringList({": =rtsp://cam, Blank="});
        QTest::newRow("empty groups stay")
            << QByteArray("A\nB\nx=1\n") << QStringList({": ", "A: ", "B: x=1"});
        // The indented "#" does not start its line, so that line names a group. " a = b " splits
        // into " a " and " b ", and describe() joins them to the same text again.
        QTest::newRow("lines are not trimmed")
            << QByteArray(" Music \n  # not a comment\n a = b \n")
            << QStringList({": ", " Music : ", "  # not a comment:  a = b "});
        // The stream drops "\r\n" as a whole, so no "\r" stays at the end of a name or address.
        QTest::newRow("CRLF line endings and no final newline")
            << QByteArray("News\r\nA=x\r\nB=y") << QStringList({": ", "News: A=x, B=y"});
        QTest::newRow("UTF-8 names")
            << QByteArray("\xe6\x96\xb0\xe9\x97\xbb\n\xe4\xb8\x80\xe5\x8f\xb0=udp://239.0.0.1\n")
            << QStringList({": ", QString::fromUtf8("\xe6\x96\xb0\xe9\x97\xbb: "
                                                    "\xe4\xb8\x80\xe5\x8f\xb0=udp://239.0.0.1")});
    }
    void readChannelFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, groups);
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(describe(ChannelFile::read(buffer)), groups);
    }

    void fileBesideExecutableReplacesEmbeddedOne()
    {
        QCOMPARE(ChannelFile::path(), QStringLiteral(":/tv.ini"));
        QFile file(besideExecutable());
        // Opening for writing creates an empty file, which is enough because path() only asks
        // whether the file exists.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(ChannelFile::path(), besideExecutable());
    }

    void viewShowsTheGroups()
    {
        writeBeside("Early=e\nNews\nChannel A=live?id=7\nChannel B=b\nSport\nMatch=m\n");
        TVView view;
        auto *tree = view.findChild<QTreeWidget *>();
        QVERIFY(tree);
        QCOMPARE(view.windowTitle(), QStringLiteral("Online TV channels"));
        QVERIFY(tree->isHeaderHidden());
        QVERIFY(tree->isAnimated());
        QCOMPARE(tree->columnCount(), 1);
        // The file is read once construction has returned.
        QCOMPARE(tree->topLevelItemCount(), 0);
        // Loading waits for the event loop, which QTRY_COMPARE runs. The three items are the
        // unnamed group, News and Sport.
        QTRY_COMPARE(tree->topLevelItemCount(), 3);

        QStringList shown;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *group = tree->topLevelItem(i);
            // "+" marks an expanded group and "-" a collapsed one. Only the unnamed group is
            // expected open, since its channels have no caption to be found under.
            QString line = group->text(0) + (group->isExpanded() ? "+" : "-") + ":";
            for (int j = 0; j < group->childCount(); ++j)
                line += ' ' + group->child(j)->text(0) + '=' + group->child(j)->text(1);
            shown.append(line);
        }
        QCOMPARE(shown, QStringList({"+: Early=e", "News-: Channel A=live?id=7 Channel B=b",
                                     "Sport-: Match=m"}));
    }

    void doubleClickAsksToPlay()
    {
        writeBeside("Early=e\nNews\nChannel A=live?id=7\n");
        TVView view;
        auto *tree = view.findChild<QTreeWidget *>();
        QTRY_COMPARE(tree->topLevelItemCount(), 2);
        // The child of a collapsed group has no visible rectangle to click on.
        tree->topLevelItem(1)->setExpanded(true);
        view.resize(300, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy clicked(&view, &TVView::clicked);

        // Through the window, as a real pointer's double click arrives.
        const auto doubleClick = [&view, tree](QTreeWidgetItem *item) {
            // The rectangle is in viewport coordinates, while the event goes to the window, so the
            // point is mapped to the view first.
            const QPoint centre = tree->visualItemRect(item).center();
            QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {},
                               tree->viewport()->mapTo(&view, centre));
        };
        doubleClick(tree->topLevelItem(1)->child(0));
        doubleClick(tree->topLevelItem(0)->child(0));
        doubleClick(tree->topLevelItem(0));
        doubleClick(tree->topLevelItem(1));

        // Groups emit the signal too, with their name and an empty address, so a receiver has to
        // expect an address of "".
        QCOMPARE(clicked.size(), 4);
        QCOMPARE(clicked[0], QVariantList({"Channel A", "live?id=7"}));
        QCOMPARE(clicked[1], QVariantList({"Early", "e"}));
        QCOMPARE(clicked[2], QVariantList({"", ""}));
        QCOMPARE(clicked[3], QVariantList({"News", ""}));
    }

    void embeddedFileHasOnlyTheUnnamedGroup()
    {
        TVView view;
        auto *tree = view.findChild<QTreeWidget *>();
        // The parser returns the unnamed group even for a list without channels, so one empty item
        // appears.
        QTRY_COMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString());
        QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    }

    void loadAgainAppendsACopy()
    {
        writeBeside("News\nA=x\n");
        TVView view;
        auto *tree = view.findChild<QTreeWidget *>();
        QTRY_COMPARE(tree->topLevelItemCount(), 2);
        // A direct call loads at once and does not clear the tree: the two groups are appended to
        // the first two, which puts the second News at index 3.
        view.load();
        QCOMPARE(tree->topLevelItemCount(), 4);
        QCOMPARE(tree->topLevelItem(3)->text(0), QStringLiteral("News"));
        QCOMPARE(tree->topLevelItem(3)->child(0)->text(1), QStringLiteral("x"));
    }

    // A directory in place of the file exists but cannot be read as one.
    void unreadableFileLeavesTheTreeUnchanged()
    {
        // The path exists, so it is chosen over the embedded file, and then opening it fails.
        QVERIFY(QDir().mkdir(besideExecutable()));
        TVView view;
        auto *tree = view.findChild<QTreeWidget *>();
        view.load();
        QCOMPARE(tree->topLevelItemCount(), 0);
    }

private:
    // Must be called before the view loads. The file is closed, and so flushed, when this function
    // returns.
    static void writeBeside(const QByteArray &text)
    {
        QFile file(besideExecutable());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

QTEST_MAIN(tst_TVView)
#include "tst_tvview.moc"
