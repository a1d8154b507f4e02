/*
 * Holds the entries of a list and shows them to views as flat rows, wrapping structural changes in
 * Qt's begin and end calls so that views and persistent indexes keep step. A drag passes through
 * mimeData() as row numbers and returns through dropMimeData(), which reorders by way of
 * moveRows(). data() and setData() carry whole items, and both ask holdsItem() first.
 */
#include "PlayListModel.h"

#include <QDataStream>
#include <QMimeData>

#include <algorithm>

namespace {

// Rows dragged within one list travel as their numbers; nothing else accepts them.
const char kRowsMimeType[] = "application/x-kyr-player-playlist-rows";

} // namespace

PlayListModel::PlayListModel(QObject *parent) : QAbstractListModel(parent) {}

QList<PlayListItem> PlayListModel::items() const
{
    return m_items;
}

void PlayListModel::setItems(const QList<PlayListItem> &items)
{
    // A reset makes views drop their selection and persistent indexes, so callers that need a row
    // again should look it up by url.
    beginResetModel();
    m_items = items;
    endResetModel();
}

int PlayListModel::rowOf(const QString &url) const
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).url() == url)
            return row;
    }
    return -1;
}

int PlayListModel::rowCount(const QModelIndex &parent) const
{
    // Entries have no children; without the zero a view could take the list for a tree.
    return parent.isValid() ? 0 : m_items.size();
}

Qt::ItemFlags PlayListModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    // Only the invalid index, the space around the entries, accepts drops. Rows therefore land
    // between entries and not on one.
    return index.isValid() ? base | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                           : base | Qt::ItemIsDropEnabled;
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
    // Replaces the whole item. To change one field, read the item, alter it and pass it back.
    m_items[index.row()] = value.value<PlayListItem>();
    Q_EMIT dataChanged(index, index, {role});
    return true;
}

bool PlayListModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // A row equal to the row count is allowed and appends.
    if (row < 0 || count <= 0 || row > rowCount(parent))
        return false;
    // The last row is inclusive: 3 rows inserted at 2 are announced as 2 to 4.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_items.insert(row, PlayListItem());
    endInsertRows();
    return true;
}

bool PlayListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Under a valid parent rowCount() is 0, so such a removal is refused here.
    if (row < 0 || count <= 0 || row + count > rowCount(parent))
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_items.erase(m_items.begin() + row, m_items.begin() + row + count);
    endRemoveRows();
    return true;
}

bool PlayListModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                             const QModelIndex &destinationParent, int destinationChild)
{
    const int rows = m_items.size();
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0
        || sourceRow + count > rows || destinationChild < 0 || destinationChild > rows)
        return false;
    // Moving a block onto itself or just behind itself changes nothing.
    if (destinationChild >= sourceRow && destinationChild <= sourceRow + count)
        return false;
    // Qt refuses a move into or next to its own block, hence the checks before this call.
    // destinationChild counts rows as they stand before the move.
    beginMoveRows(QModelIndex(), sourceRow, sourceRow + count - 1, QModelIndex(), destinationChild);
    const auto first = m_items.begin() + sourceRow;
    const auto last = first + count;
    // In A B C D E, moving row 3 to 1 rotates B C D into D B C; moving row 1 to 4 rotates B C D
    // into C D B.
    if (destinationChild < sourceRow)
        std::rotate(m_items.begin() + destinationChild, first, last);
    else
        std::rotate(first, last, m_items.begin() + destinationChild);
    endMoveRows();
    // Sent after endMoveRows(), so a listener that reads items() gets the new order.
    Q_EMIT rowsReordered();
    return true;
}

Qt::DropActions PlayListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList PlayListModel::mimeTypes() const
{
    return {QLatin1String(kRowsMimeType)};
}

QMimeData *PlayListModel::mimeData(const QModelIndexList &indexes) const
{
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    for (const QModelIndex &index : indexes) {
        if (index.isValid())
            stream << qint32(index.row());
    }
    // The caller takes ownership, as Qt's drag code expects.
    auto *data = new QMimeData;
    data->setData(QLatin1String(kRowsMimeType), encoded);
    return data;
}

// A view that does not move the rows itself drops them here; they land before `row`.
bool PlayListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                 const QModelIndex &parent)
{
    if (action != Qt::MoveAction || !data->hasFormat(QLatin1String(kRowsMimeType)))
        return false;
    // A drop on an entry gives no row but a parent: the rows go before that entry. A drop on empty
    // space appends.
    int destination = row < 0 ? (parent.isValid() ? parent.row() : m_items.size()) : row;
    QList<int> rows;
    QDataStream stream(data->data(QLatin1String(kRowsMimeType)));
    while (!stream.atEnd()) {
        qint32 source = -1;
        stream >> source;
        // Numbers cut short or outside the list are skipped.
        if (stream.status() == QDataStream::Ok && source >= 0 && source < m_items.size())
            rows.append(source);
    }
    // The loop below relies on ascending rows without repeats.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Lifted out in order and put back together before the row they were dropped on.
    for (int i = 0; i < rows.size(); ++i) {
        const int source = rows.at(i);
        if (moveRow(QModelIndex(), source, QModelIndex(), destination)) {
            // Taking a row from above the destination shifts the rows between up by one. Rows 0
            // and 1 dropped at 3: after the first move the second source is 0, and A B C D becomes
            // C A B D.
            if (source < destination) {
                for (int j = i + 1; j < rows.size(); ++j) {
                    if (rows[j] < destination)
                        --rows[j];
                }
            } else {
                // A row from below lands at the destination and pushes the target down, so the
                // next one goes behind it.
                ++destination;
            }
        } else if (source == destination) {
            // The row already stands at the destination; later ones must follow it.
            ++destination;
        }
    }
    // The rows are moved already: the view must not remove them afterwards.
    return false;
}

void PlayListModel::updateLayout()
{
    // No row changes place here; the signal only makes views lay out again.
    Q_EMIT layoutChanged();
}

bool PlayListModel::holdsItem(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return false;
    return index.isValid() && index.row() >= 0 && index.row() < m_items.size();
}
