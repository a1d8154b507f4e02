#pragma once

#include <VeVU/Statistics.h>

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>

class QTreeWidget;
class QTreeWidgetItem;

// Keys of the media information window (translated) and the values of a snapshot for them,
// one value per key, in key order.
QStringList getBaseInfoKeys();
QStringList getCommonInfoKeys();
QStringList getVideoInfoKeys();
QStringList getAudioInfoKeys();
QVariantList getBaseInfoValues(const VeVU::Statistics &statistics);
QVariantList getVideoInfoValues(const VeVU::Statistics &statistics);
QVariantList getAudioInfoValues(const VeVU::Statistics &statistics);

// The media information window: a key/value tree of a statistics snapshot. While it is shown, the
// current display frame rate ("FPS Now") is refreshed once a second.
class StatisticsView : public QDialog
{
    Q_OBJECT

public:
    explicit StatisticsView(QWidget *parent = nullptr);

    void setStatistics(const VeVU::Statistics &statistics);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void initBaseItems(QList<QTreeWidgetItem *> *items);
    QTreeWidgetItem *createNodeWithItems(QTreeWidget *view, const QString &name,
                                         const QStringList &itemNames,
                                         QList<QTreeWidgetItem *> *items = nullptr);
    void setMetadataItem(QTreeWidgetItem *item, const QHash<QString, QString> &metadata);

    QTreeWidget *m_view;
    QList<QTreeWidgetItem *> m_baseItems;
    QList<QTreeWidgetItem *> m_videoItems;
    QList<QTreeWidgetItem *> m_audioItems;
    QTreeWidgetItem *m_metadata = nullptr;
    QTreeWidgetItem *m_videoMetadata = nullptr;
    QTreeWidgetItem *m_audioMetadata = nullptr;
    QTreeWidgetItem *m_currentVideoFps = nullptr;
    VeVU::Statistics m_statistics;
    int m_timer = 0;
};
