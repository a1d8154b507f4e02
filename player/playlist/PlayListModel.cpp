#include "PlayListModel.h"

PlayListModel::PlayListModel(QObject *parent) : QAbstractListModel(parent) {}

QList<PlayListItem> PlayListModel::items() const
{
    return m_items;
}

int PlayListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

Qt::ItemFlags PlayListModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    return index.isValid() ? base | Qt::ItemIsSelectable : base | Qt::ItemIsDropEnabled;
}

QVariant PlayListModel::data(const QModelIndex &index, int role) const
{
    if (!holdsItem(index, role))
        return {};
    return QVariant::fromValue(m_items.at(index.row()));
}

bool PlayListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!holdsItem(index, role))
        return false;
    m_items[index.row()] = value.value<PlayListItem>();
    Q_EMIT dataChanged(index, index, {role});
    return true;
}

bool PlayListModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (row < 0 || count <= 0 || row > rowCount(parent))
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_items.insert(row, PlayListItem());
    endInsertRows();
    return true;
}

bool PlayListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (row < 0 || count <= 0 || row + count > rowCount(parent))
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_items.erase(m_items.begin() + row, m_items.begin() + row + count);
    endRemoveRows();
    return true;
}

void PlayListModel::updateLayout()
{
    Q_EMIT layoutChanged();
}

bool PlayListModel::holdsItem(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return false;
    return index.isValid() && index.row() >= 0 && index.row() < m_items.size();
}
