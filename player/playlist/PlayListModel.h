#pragma once

#include "PlayListItem.h"

#include <QAbstractListModel>

// The entries of one play list as a flat list. The display and edit roles carry the whole item.
// Rows can be dragged to a new place within the list.
class PlayListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit PlayListModel(QObject *parent = nullptr);

    QList<PlayListItem> items() const;
    // Replaces every entry at once (a loaded list).
    void setItems(const QList<PlayListItem> &items);
    // The first row holding the url, or -1.
    int rowOf(const QString &url) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                  const QModelIndex &destinationParent, int destinationChild) override;

    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // Makes attached views ask for every size hint again.
    void updateLayout();

Q_SIGNALS:
    // Rows were dragged to a new place.
    void rowsReordered();

private:
    bool holdsItem(const QModelIndex &index, int role) const;

    QList<PlayListItem> m_items;
};
