/*
 * Checks the media info dialog through its widget tree, feeding it hand-made snapshots and reading
 * back captions, values and change signals. The builders at the top supply the snapshots, and the
 * helpers turn tree items into lists that compare in one step or find an item by its caption path.
 * Each test function creates its own view, so no widget state passes from one to the next. The
 * timer helpers let the frame rate test deliver ticks at once instead of waiting for the clock.
 */
#include "StatisticsView.h"

#include <QAbstractEventDispatcher>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// QTime holds only a time of day, so addSecs wraps at 24 hours: 25 * 3600 + 5 = 90005 s, less
// 86400 s, leaves 3605 s, or 01:00:05. The Duration and Total time rows expect that text.
const QTime kOverADay = QTime(0, 0).addSecs(25 * 3600 + 5); // how a 25 h duration arrives

// A video-only media: no audio stream, bit rates on both sides of 1 Kb/s.
VeVU::Statistics videoOnly()
{
    VeVU::Statistics s;
    s.url = QStringLiteral("file:///media/clip.mkv");
    s.format = QStringLiteral("matroska,webm");
    s.bit_rate = 128000;
    s.start_time = QTime(0, 0, 1);
    s.duration = kOverADay;
    s.video.available = true;
    s.video.codec = QStringLiteral("h264");
    s.video.codec_long = QStringLiteral("H.264 / AVC / MPEG-4 AVC");
    s.video.decoder = QStringLiteral("FFmpeg");
    s.video.decoder_detail = QStringLiteral("software");
    s.video.total_time = kOverADay;
    s.video.start_time = QTime(0, 0);
    // Just under 1 Kb/s: the expected text is "0 Kb/s", so the rate is cut down to whole Kb/s, not
    // rounded up to 1.
    s.video.bit_rate = 999;
    s.video.frames = 2250;
    s.video.frame_rate = 25.0;
    s.video_only.width = 320;
    s.video_only.height = 240;
    s.video_only.coded_width = 320;
    s.video_only.coded_height = 256;
    s.video_only.gop_size = 12;
    s.video_only.pixel_format = QStringLiteral("yuv420p");
    return s;
}

// Builds on videoOnly(), so the video fields stay the same and only the overall bit rate and the
// audio part differ between the two snapshots.
VeVU::Statistics withAudio()
{
    VeVU::Statistics s = videoOnly();
    s.bit_rate = 3000000000000LL; // beyond 32 bits once in Kb/s, as a damaged header may claim
    s.audio.available = true;
    s.audio.codec = QStringLiteral("aac");
    s.audio.codec_long = QStringLiteral("AAC (Advanced Audio Coding)");
    s.audio.bit_rate = 128000;
    // Also too large for 32 bits, so a frame count narrowed to int on its way to the tree would
    // fail its row.
    s.audio.frames = 9000000000LL;
    s.audio_only.sample_format = QStringLiteral("fltp");
    s.audio_only.sample_rate = 48000;
    s.audio_only.channels = 2;
    s.audio_only.channel_layout = QStringLiteral("stereo");
    s.audio_only.frame_size = 1024;
    return s;
}

// The pointer belongs to the view and is valid only as long as the view lives.
QTreeWidget *treeOf(StatisticsView &view)
{
    return view.findChild<QTreeWidget *>();
}

QStringList captions(const QList<QTreeWidgetItem *> &items)
{
    QStringList texts;
    for (const QTreeWidgetItem *item : items)
        texts.append(item->text(0));
    return texts;
}

QList<QTreeWidgetItem *> topLevelItems(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        items.append(tree->topLevelItem(i));
    return items;
}

QList<QTreeWidgetItem *> childrenOf(const QTreeWidgetItem *node)
{
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < node->childCount(); ++i)
        items.append(node->child(i));
    return items;
}

// An item by its captions, "Video/Size"; the last of equal captions ("Video/Metadata").
QTreeWidgetItem *itemAt(QTreeWidget *tree, const QString &path)
{
    // Walks down one level per path part: "Video/Size" first searches the top-level items for
    // "Video", then the children of that item for "Size". A part that matches nothing ends the
    // walk with nullptr, which callers can check with QVERIFY.
    QList<QTreeWidgetItem *> level = topLevelItems(tree);
    QTreeWidgetItem *found = nullptr;
    for (const QString &caption : path.split(QLatin1Char('/'))) {
        found = nullptr;
        // There is no break on a match, so a later item with the same caption replaces an earlier
        // one. This matters because metadata keys come from the media and may equal a fixed
        // caption.
        for (QTreeWidgetItem *item : qAsConst(level)) {
            if (item->text(0) == caption)
                found = item;
        }
        if (!found)
            return nullptr;
        level = childrenOf(found);
    }
    return found;
}

QStringList rowsOf(const QTreeWidgetItem *node)
{
    QStringList rows;
    for (const QTreeWidgetItem *item : childrenOf(node))
        rows.append(item->text(0) + QLatin1Char('=') + item->text(1));
    return rows;
}

// Lists the pairs in the hash's own iteration order, without sorting. Comparing this with the rows
// of a tree node therefore also demands that the node shows its entries in that order.
QStringList rowsOf(const QHash<QString, QString> &metadata)
{
    QStringList rows;
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
        rows.append(it.key() + QLatin1Char('=') + it.value());
    return rows;
}

QList<int> refreshTimers(StatisticsView &view)
{
    // Asks the event dispatcher of the current thread, which must be the thread the view lives in.
    // The interval tells the refresh timer from other timers registered for the same view; a
    // changed refresh period has to be changed here too.
    QList<int> ids;
    for (const auto &timer : QAbstractEventDispatcher::instance()->registeredTimers(&view)) {
        if (timer.interval == 1000)
            ids.append(timer.timerId);
    }
    return ids;
}

void tick(StatisticsView &view, int timerId)
{
    // sendEvent delivers the event before it returns, so the effect of the tick can be checked on
    // the next line. The id need not belong to a running timer, which lets a test send stale or
    // foreign ids.
    QTimerEvent event(timerId);
    QCoreApplication::sendEvent(&view, &event);
}

} // namespace

// QtTest runs the private slots as tests, and calls values() once for each row that values_data()
// adds.
class tst_StatisticsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout()
    {
        StatisticsView view;
        QTreeWidget *tree = treeOf(view);
        QVERIFY(tree);
        QCOMPARE(view.windowTitle(), QStringLiteral("Media info"));
        QVERIFY(!view.isModal());
        QVERIFY(view.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Key"));
        QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Value"));

        const QStringList base{"Url", "Format", "Bit rate", "Start time", "Duration"};
        QCOMPARE(getBaseInfoKeys(), base);
        const QStringList nodes{"Metadata", "Video", "Audio"};
        // The base keys are top-level rows themselves, followed by the three nodes; captions and
        // order must both match.
        QCOMPARE(captions(topLevelItems(tree)), base + nodes);

        const QStringList common{"Available",      "Codec",      "Decoder",
                                 "Decoder detail", "Total time", "Start time",
                                 "Bit rate",       "Frames",     "FPS"};
        const QStringList video =
            common + QStringList{"FPS Now", "Pixel format", "Size", "Coded size", "GOP size"};
        const QStringList audio = common
                                  + QStringList{"Sample format", "Sample rate", "Channels",
                                                "Channel layout", "Frame size"};
        QCOMPARE(getVideoInfoKeys(), video);
        QCOMPARE(getAudioInfoKeys(), audio);
        QCOMPARE(captions(childrenOf(itemAt(tree, "Video"))), video + QStringList{"Metadata"});
        QCOMPARE(captions(childrenOf(itemAt(tree, "Audio"))), audio + QStringList{"Metadata"});
        QVERIFY(itemAt(tree, "Video")->isExpanded());
        QVERIFY(itemAt(tree, "Audio")->isExpanded());

        // Keys and values come from separate functions, so a field added to one list but not to
        // the other shows up here as a difference in size.
        QCOMPARE(getVideoInfoValues(videoOnly()).size(), video.size());
        QCOMPARE(getAudioInfoValues(withAudio()).size(), audio.size());
        QCOMPARE(getBaseInfoValues(videoOnly()).size(), base.size());
    }

    void values_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("value");
        // The suffix keeps row names apart where both snapshots test the same path: "Bit rate" and
        // "Bit rate (with audio)".
        auto row = [](const char *path, const QVariant &value, bool audio = false) {
            QTest::addRow("%s%s", path, audio ? " (with audio)" : "")
                << audio << QString::fromLatin1(path) << value;
        };
        row("Url", QStringLiteral("file:///media/clip.mkv"));
        row("Format", QStringLiteral("matroska,webm"));
        row("Bit rate", QStringLiteral("128 Kb/s"));
        row("Start time", QStringLiteral("00:00:01"));
        row("Duration", QStringLiteral("01:00:05"));
        row("Video/Available", true);
        row("Video/Codec", QStringLiteral("h264 (H.264 / AVC / MPEG-4 AVC)"));
        row("Video/Decoder", QStringLiteral("FFmpeg"));
        row("Video/Decoder detail", QStringLiteral("software"));
        row("Video/Total time", QStringLiteral("01:00:05"));
        row("Video/Start time", QStringLiteral("00:00:00"));
        row("Video/Bit rate", QStringLiteral("0 Kb/s"));
        row("Video/Frames", qint64(2250));
        row("Video/FPS", 25.0);
        // No display rate source is set in this snapshot, so the current rate shows the stream's
        // own frame rate.
        row("Video/FPS Now", 25.0);
        row("Video/Pixel format", QStringLiteral("yuv420p"));
        row("Video/Size", QStringLiteral("320x240"));
        row("Video/Coded size", QStringLiteral("320x256"));
        row("Video/GOP size", 12);
        // From here on the rows pin what a media without audio shows: the audio rows exist, with
        // false, zeros and empty texts as values.
        row("Audio/Available", false);
        // The codec text is "short (long)"; with both names empty, the space and the parentheses
        // remain.
        row("Audio/Codec", QStringLiteral(" ()"));
        row("Audio/Total time", QString());
        row("Audio/Bit rate", QStringLiteral("0 Kb/s"));
        row("Audio/Frames", qint64(0));
        row("Audio/FPS", 0.0);
        row("Audio/Sample rate", QStringLiteral("0 Hz"));
        row("Audio/Channels", 0);
        // 3000000000000 / 1000 = 3000000000, more than the 2147483647 a signed 32-bit int can
        // hold.
        row("Bit rate", QStringLiteral("3000000000 Kb/s"), true);
        row("Audio/Available", true, true);
        row("Audio/Codec", QStringLiteral("aac (AAC (Advanced Audio Coding))"), true);
        row("Audio/Bit rate", QStringLiteral("128 Kb/s"), true);
        row("Audio/Frames", qint64(9000000000LL), true);
        row("Audio/Sample format", QStringLiteral("fltp"), true);
        row("Audio/Sample rate", QStringLiteral("48000 Hz"), true);
        row("Audio/Channels", 2, true);
        row("Audio/Channel layout", QStringLiteral("stereo"), true);
        row("Audio/Frame size", 1024, true);
    }
    void values()
    {
        QFETCH(bool, audio);
        QFETCH(QString, path);
        QFETCH(QVariant, value);
        StatisticsView view;
        view.setStatistics(audio ? withAudio() : videoOnly());
        const QTreeWidgetItem *item = itemAt(treeOf(view), path);
        QVERIFY(item);
        const QVariant shown = item->data(1, Qt::DisplayRole);
        // The type is compared first because QVariant's own comparison may convert: an int 2250
        // would equal a qint64 2250 and hide a changed type.
        QCOMPARE(shown.userType(), value.userType());
        QCOMPARE(shown, value);
    }

    void repeatedSnapshotChangesNothing()
    {
        StatisticsView view;
        VeVU::Statistics statistics = withAudio();
        statistics.metadata.insert(QStringLiteral("title"), QStringLiteral("Clip"));
        view.setStatistics(statistics);
        QList<QTreeWidgetItem *> changes;
        // Connected after the first setStatistics(), so that filling the tree is not counted as a
        // change.
        connect(treeOf(view), &QTreeWidget::itemChanged,
                [&changes](QTreeWidgetItem *item) { changes.append(item); });

        view.setStatistics(statistics);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(rowsOf(itemAt(treeOf(view), "Metadata")), QStringList{"title=Clip"});

        // One more frame alters one displayed value, so exactly one item may report a change;
        // rewriting unchanged cells would raise the count.
        statistics.video.frames += 1;
        view.setStatistics(statistics);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first(), itemAt(treeOf(view), "Video/Frames"));
    }

    void metadataFollowsEachSnapshot()
    {
        StatisticsView view;
        VeVU::Statistics statistics = withAudio();
        for (const char *key : {"title", "artist", "comment", "encoder", "album", "date"})
            statistics.metadata.insert(QLatin1String(key), QString::fromLatin1(key).toUpper());
        statistics.video.metadata.insert(QStringLiteral("language"), QStringLiteral("eng"));
        statistics.video.metadata.insert(QStringLiteral("handler_name"), QStringLiteral("Video"));
        statistics.audio.metadata.insert(QStringLiteral("language"), QStringLiteral("fra"));
        view.setStatistics(statistics);
        QTreeWidget *tree = treeOf(view);
        QCOMPARE(rowsOf(itemAt(tree, "Metadata")), rowsOf(statistics.metadata));
        QCOMPARE(rowsOf(itemAt(tree, "Video/Metadata")), rowsOf(statistics.video.metadata));
        QCOMPARE(rowsOf(itemAt(tree, "Audio/Metadata")), QStringList{"language=fra"});

        // Covers removal, replacement and emptying in one step: of six keys two go and "artist"
        // only gets a new value, which leaves four rows.
        statistics.metadata.remove(QStringLiteral("title"));
        statistics.metadata.remove(QStringLiteral("album"));
        statistics.metadata.insert(QStringLiteral("artist"), QStringLiteral("someone else"));
        statistics.video.metadata.clear();
        // Resets the common audio part including its metadata, so the "language" row from the
        // first snapshot has to disappear.
        statistics.audio = VeVU::Statistics::Common();
        view.setStatistics(statistics);
        QCOMPARE(rowsOf(itemAt(tree, "Metadata")), rowsOf(statistics.metadata));
        QCOMPARE(rowsOf(itemAt(tree, "Metadata")).size(), 4);
        QCOMPARE(itemAt(tree, "Video/Metadata")->childCount(), 0);
        QCOMPARE(itemAt(tree, "Audio/Metadata")->childCount(), 0);
        // The metadata rows stay the nodes' last children.
        QCOMPARE(itemAt(tree, "Video")->child(itemAt(tree, "Video")->childCount() - 1),
                 itemAt(tree, "Video/Metadata"));
    }

    void currentFpsRefreshesOnlyWhileShown()
    {
        // The test keeps its own pointer to the rate, so a later store() reaches the view without
        // another setStatistics().
        auto displayFps = std::make_shared<std::atomic<double>>(23.976);
        VeVU::Statistics statistics = videoOnly();
        statistics.video_only.setCurrentDisplayFPSSource(displayFps);
        StatisticsView view;
        view.setStatistics(statistics);
        QTreeWidgetItem *fpsNow = itemAt(treeOf(view), "Video/FPS Now");
        QVERIFY(fpsNow);
        QVERIFY(refreshTimers(view).isEmpty());

        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<int> timers = refreshTimers(view);
        QCOMPARE(timers.size(), 1);
        tick(view, timers.first() + 1000); // some other timer of the window
        // Still 25.0 although the source already holds 23.976: the source is read on a tick of the
        // refresh timer, and this id is not that timer's.
        QCOMPARE(fpsNow->data(1, Qt::DisplayRole), QVariant(25.0));
        tick(view, timers.first());
        QCOMPARE(fpsNow->text(1), QStringLiteral("23.98"));
        displayFps->store(50.0);
        // QTRY_COMPARE runs the event loop and retries for up to five seconds by default, long
        // enough for the 1000 ms timer to fire.
        QTRY_COMPARE(fpsNow->text(1), QStringLiteral("50.00")); // the real timer's tick

        view.hide();
        QVERIFY(refreshTimers(view).isEmpty());
        displayFps->store(60.0);
        // Replays the id of the stopped timer. The text must stay at 50.00 and not become 60.00,
        // so a hidden view ignores even its former id.
        tick(view, timers.first());
        QCOMPARE(fpsNow->text(1), QStringLiteral("50.00"));

        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Exactly one timer again: showing the view a second time must not leave an extra one
        // running.
        QCOMPARE(refreshTimers(view).size(), 1);
        QPushButton *ok = view.findChild<QPushButton *>();
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("Ok"));
        // Accepting the dialog also hides it, so this way of closing must stop the timer just as
        // hide() does.
        ok->click();
        QVERIFY(!view.isVisible());
        QCOMPARE(view.result(), int(QDialog::Accepted));
        QVERIFY(refreshTimers(view).isEmpty());
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_StatisticsView)
#include "tst_statisticsview.moc"
