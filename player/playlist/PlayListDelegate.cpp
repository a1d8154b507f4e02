#include "PlayListDelegate.h"

#include "PlayListItem.h"
#include "PlayListModel.h"

#include <QPainter>

namespace {

constexpr int cellWidth = 320;
constexpr int tallHeight = 30;
constexpr int shortHeight = 20;

bool isSelected(const QStyleOptionViewItem &option)
{
    return option.state.testFlag(QStyle::State_Selected);
}

bool isHovered(const QStyleOptionViewItem &option)
{
    return option.state.testFlag(QStyle::State_MouseOver);
}

QFont textFont(int pixelSize, int weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

PlayListDelegate::PlayListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void PlayListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::DisplayRole);
    if (!value.canConvert<PlayListItem>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const PlayListItem item = value.value<PlayListItem>();
    const QRect band(0, 0, cellWidth, tallHeight);

    painter->save();
    painter->translate(option.rect.topLeft());
    painter->setRenderHint(QPainter::Antialiasing);

    trackSelection(option, index.row());
    if (isSelected(option))
        painter->fillRect(band, QColor(0, 100, 200, 100));
    if (isHovered(option)) {
        trackHover(index);
        painter->fillRect(band, QColor(0, 100, 200, 30));
    }
    const bool emphasised = isSelected(option) || isHovered(option);

    painter->setFont(textFont(12, emphasised ? QFont::Bold : QFont::Normal));
    painter->translate(4, 2);
    painter->drawText(QRectF(0, 0, cellWidth - 8, 16), item.title(), QTextOption());
    painter->translate(0, 22);
    if (emphasised) {
        painter->save();
        painter->setFont(textFont(8, QFont::Normal));
        painter->drawText(QPointF(0, 0),
                          item.lastTimeString() + QLatin1Char('/') + item.durationString());
        painter->restore();
    }
    painter->restore();
}

QSize PlayListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.data(Qt::DisplayRole).canConvert<PlayListItem>())
        return QStyledItemDelegate::sizeHint(option, index);
    return QSize(cellWidth, isEmphasised(option, index.row()) ? tallHeight : shortHeight);
}

bool PlayListDelegate::isEmphasised(const QStyleOptionViewItem &option, int row) const
{
    return isHovered(option) || isSelected(option) || row == m_hoverRow
           || m_selectedRows.contains(row);
}

void PlayListDelegate::trackSelection(const QStyleOptionViewItem &option, int row) const
{
    // Membership is all that counts, so repaints of a selected row do not grow the list.
    if (isSelected(option)) {
        if (!m_selectedRows.contains(row))
            m_selectedRows.append(row);
    } else {
        m_selectedRows.removeAll(row);
    }
}

// A newly hovered row grows, and the row hovered before may shrink: both need a new layout.
void PlayListDelegate::trackHover(const QModelIndex &index) const
{
    if (index.row() == m_hoverRow)
        return;
    m_hoverRow = index.row();
    auto *model = qobject_cast<const PlayListModel *>(index.model());
    if (model)
        const_cast<PlayListModel *>(model)->updateLayout();
}
