#pragma once

#include "PlayListItem.h"

#include <QAbstractListModel>

// The entries of one play list as a flat list. The display and edit roles carry the whole item.
class PlayListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit PlayListModel(QObject *parent = nullptr);

    QList<PlayListItem> items() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // Makes attached views ask for every size hint again.
    void updateLayout();

private:
    bool holdsItem(const QModelIndex &index, int role) const;

    QList<PlayListItem> m_items;
};
