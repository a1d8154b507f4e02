/*
 * Shows a statistics snapshot as a two-column tree of keys and values in a non-modal dialog. The
 * constructor builds the rows once from the key lists and keeps pointers to them; setStatistics()
 * then fills in values by list position, so a key list and its value list have to change together.
 * Metadata has no fixed keys, so its rows are rebuilt with each snapshot. Between snapshots a
 * timer, running from show to hide, rewrites a single row, the current display frame rate, from
 * the stored copy.
 */
#include "StatisticsView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimerEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const int kRefreshIntervalMs = 1000;
const int kCurrentFpsIndex = 9; // "FPS Now", right after the common video keys

QString formatTime(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

// In 64 bits for the container too, so that a bogus huge rate from a damaged file is not shown
// wrapped around to a negative number.
QString kiloBitsPerSecond(qint64 bitsPerSecond)
{
    // Integer division drops the remainder: 128500 gives "128 Kb/s", and 999 gives "0 Kb/s".
    return QString::number(bitsPerSecond / 1000) + QStringLiteral(" Kb/s");
}

QVariantList getCommonInfoValues(const VeVU::Statistics::Common &stream)
{
    // Both names go into one arg() call, so a "%1" or "%2" inside a codec name is not taken for a
    // place marker.
    return {stream.available,
            QStringLiteral("%1 (%2)").arg(stream.codec, stream.codec_long),
            stream.decoder,
            stream.decoder_detail,
            formatTime(stream.total_time),
            formatTime(stream.start_time),
            kiloBitsPerSecond(stream.bit_rate),
            stream.frames,
            stream.frame_rate};
}

QString sizeText(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// Sets the values column of each item, leaving the ones that already show their value alone.
void updateValues(const QList<QTreeWidgetItem *> &items, const QVariantList &values)
{
    // Stops at the end of the shorter list: surplus items keep their old value and surplus values
    // are dropped.
    for (int i = 0; i < items.size() && i < values.size(); ++i) {
        if (items.at(i)->data(1, Qt::DisplayRole) != values.at(i))
            items.at(i)->setData(1, Qt::DisplayRole, values.at(i));
    }
}

} // namespace

QStringList getBaseInfoKeys()
{
    return {StatisticsView::tr("Url"), StatisticsView::tr("Format"), StatisticsView::tr("Bit rate"),
            StatisticsView::tr("Start time"), StatisticsView::tr("Duration")};
}

// These nine keys take indexes 0 to 8, which puts the first key appended by getVideoInfoKeys() at
// 9, the value of kCurrentFpsIndex. Adding or removing a key here means changing that constant and
// getCommonInfoValues() as well.
QStringList getCommonInfoKeys()
{
    return {StatisticsView::tr("Available"),  StatisticsView::tr("Codec"),
            StatisticsView::tr("Decoder"),    StatisticsView::tr("Decoder detail"),
            StatisticsView::tr("Total time"), StatisticsView::tr("Start time"),
            StatisticsView::tr("Bit rate"),   StatisticsView::tr("Frames"),
            StatisticsView::tr("FPS")};
}

QStringList getVideoInfoKeys()
{
    return getCommonInfoKeys() << StatisticsView::tr("FPS Now")
                               << StatisticsView::tr("Pixel format") << StatisticsView::tr("Size")
                               << StatisticsView::tr("Coded size")
                               << StatisticsView::tr("GOP size");
}

QStringList getAudioInfoKeys()
{
    return getCommonInfoKeys() << StatisticsView::tr("Sample format")
                               << StatisticsView::tr("Sample rate")
                               << StatisticsView::tr("Channels")
                               << StatisticsView::tr("Channel layout")
                               << StatisticsView::tr("Frame size");
}

QVariantList getBaseInfoValues(const VeVU::Statistics &statistics)
{
    return {statistics.url, statistics.format, kiloBitsPerSecond(statistics.bit_rate),
            formatTime(statistics.start_time), formatTime(statistics.duration)};
}

QVariantList getVideoInfoValues(const VeVU::Statistics &statistics)
{
    const VeVU::Statistics::VideoOnly &video = statistics.video_only;
    // The frame rate goes in twice: at index 8 from the common values, and here at index 9 as the
    // starting value of "FPS Now" until timerEvent() replaces it.
    return getCommonInfoValues(statistics.video)
           << statistics.video.frame_rate << video.pixel_format
           << sizeText(video.width, video.height) << sizeText(video.coded_width, video.coded_height)
           << video.gop_size;
}

QVariantList getAudioInfoValues(const VeVU::Statistics &statistics)
{
    const VeVU::Statistics::AudioOnly &audio = statistics.audio_only;
    return getCommonInfoValues(statistics.audio)
           << audio.sample_format << QString::number(audio.sample_rate) + QStringLiteral(" Hz")
           << audio.channels << audio.channel_layout << audio.frame_size;
}

StatisticsView::StatisticsView(QWidget *parent) : QDialog(parent), m_view(new QTreeWidget(this))
{
    setWindowTitle(tr("Media info"));
    setModal(false);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    m_view->setAnimated(true);
    m_view->setHeaderHidden(false);
    m_view->setColumnCount(2);
    m_view->setHeaderLabels({tr("Key"), tr("Value")});

    initBaseItems(&m_baseItems);
    // The items were created without a parent; from here the tree owns them, and m_baseItems only
    // points to them.
    m_view->addTopLevelItems(m_baseItems);
    m_metadata = new QTreeWidgetItem(m_view, {tr("Metadata")});
    QTreeWidgetItem *video =
        createNodeWithItems(m_view, tr("Video"), getVideoInfoKeys(), &m_videoItems);
    // Added after the keyed rows, so it does not shift their indexes, and left out of
    // m_videoItems, so updateValues() never writes to it.
    m_videoMetadata = new QTreeWidgetItem(video, {tr("Metadata")});
    QTreeWidgetItem *audio =
        createNodeWithItems(m_view, tr("Audio"), getAudioInfoKeys(), &m_audioItems);
    m_audioMetadata = new QTreeWidgetItem(audio, {tr("Metadata")});
    if (video->childCount() > kCurrentFpsIndex)
        m_currentVideoFps = video->child(kCurrentFpsIndex);
    m_view->resizeColumnToContents(0);

    auto *ok = new QPushButton(tr("Ok"));
    // Accepting hides the dialog, which also stops the refresh timer through hideEvent().
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addLayout(buttons);
}

void StatisticsView::setStatistics(const VeVU::Statistics &statistics)
{
    m_statistics = statistics;
    updateValues(m_baseItems, getBaseInfoValues(m_statistics));
    updateValues(m_videoItems, getVideoInfoValues(m_statistics));
    updateValues(m_audioItems, getAudioInfoValues(m_statistics));
    setMetadataItem(m_metadata, m_statistics.metadata);
    setMetadataItem(m_videoMetadata, m_statistics.video.metadata);
    setMetadataItem(m_audioMetadata, m_statistics.audio.metadata);
}

void StatisticsView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show event can arrive again without a hide event handled here in between; the check keeps
    // a second timer from starting. 0 stands for no timer, which is also what startTimer() returns
    // on failure, so the next show tries again.
    if (!m_timer)
        m_timer = startTimer(kRefreshIntervalMs);
}

void StatisticsView::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (m_timer) {
        killTimer(m_timer);
        // Without this reset the next showEvent() would take the dead timer for a running one, and
        // the rate would stop refreshing.
        m_timer = 0;
    }
}

void StatisticsView::timerEvent(QTimerEvent *event)
{
    // Ticks of other timers on this object belong to the base class.
    if (!m_timer || event->timerId() != m_timer) {
        QDialog::timerEvent(event);
        return;
    }
    if (m_currentVideoFps) {
        const QString fps = QString::number(m_statistics.video_only.currentDisplayFPS(), 'f', 2);
        // A number equal to the text is taken for the same value and would stay as it is.
        if (m_currentVideoFps->data(1, Qt::DisplayRole).type() != QVariant::String)
            m_currentVideoFps->setData(1, Qt::DisplayRole, QVariant());
        m_currentVideoFps->setText(1, fps);
    }
}

void StatisticsView::initBaseItems(QList<QTreeWidgetItem *> *items)
{
    for (const QString &key : getBaseInfoKeys())
        items->append(new QTreeWidgetItem({key}));
}

QTreeWidgetItem *StatisticsView::createNodeWithItems(QTreeWidget *view, const QString &name,
                                                     const QStringList &itemNames,
                                                     QList<QTreeWidgetItem *> *items)
{
    // Passing the view as parent appends the node at the top level, so the order of calls in the
    // constructor is the order on screen.
    auto *node = new QTreeWidgetItem(view, {name});
    for (const QString &key : itemNames) {
        auto *item = new QTreeWidgetItem(node, {key});
        if (items)
            items->append(item);
    }
    node->setExpanded(true);
    return node;
}

void StatisticsView::setMetadataItem(QTreeWidgetItem *item, const QHash<QString, QString> &metadata)
{
    // takeChildren() hands ownership of the old rows to the caller, so they have to be deleted
    // here. With empty metadata the item ends up without children.
    qDeleteAll(item->takeChildren());
    QList<QTreeWidgetItem *> rows;
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it)
        rows.append(new QTreeWidgetItem({it.key(), it.value()}));
    item->addChildren(rows);
}
