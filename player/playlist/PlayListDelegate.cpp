/*
 * Draws media entries as rows of two heights: 30 pixels with a line of times for a selected or
 * hovered row, 20 for the others. attachTo() ties the delegate to a view, whose selection and
 * mouse events tell it which rows change. Each change is announced through sizeHintChanged(),
 * which makes the view ask sizeHint() again and lay out its rows. Values that are not a
 * PlayListItem are left to the base class.
 */
#include "PlayListDelegate.h"

#include "PlayListItem.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int cellWidth = 320;
constexpr int tallHeight = 30;
constexpr int shortHeight = 20;
constexpr int markWidth = 12;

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

// A small triangle pointing right, as on a play button.
void drawNowPlayingMark(QPainter *painter, int height)
{
    // The painter is already 2 pixels down, hence the - 2: a row of 20 gives 8, which is 10 from
    // its top, the true middle. Rows above 30 keep the mark beside the title.
    const qreal middle = qMin(height, tallHeight) / 2.0 - 2;
    QPainterPath triangle;
    triangle.moveTo(0, middle - 5);
    triangle.lineTo(8, middle);
    triangle.lineTo(0, middle + 5);
    triangle.closeSubpath();
    painter->fillPath(triangle, QColor(0, 120, 40));
}

} // namespace

PlayListDelegate::PlayListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// Call this once the view has its model: a model set later brings a new selection model, which
// this connection does not follow.
void PlayListDelegate::attachTo(QAbstractItemView *view)
{
    m_view = view;
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                // Both sets change height: rows just selected grow, rows just deselected shrink.
                for (const QItemSelection &changed : {selected, deselected}) {
                    for (const QModelIndex &index : changed.indexes())
                        announceSize(index);
                }
            });
    connect(view, &QAbstractItemView::entered, this, &PlayListDelegate::setHoverRow);
    m_viewport = view->viewport();
    m_viewport->installEventFilter(this);
}

void PlayListDelegate::setNowPlaying(const QString &url)
{
    m_nowPlaying = url;
}

bool PlayListDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // entered() follows the mouse from row to row; leaving the rows ends the hover.
    if (m_viewport && watched == m_viewport && event->type() == QEvent::Leave)
        setHoverRow(QModelIndex());
    return QStyledItemDelegate::eventFilter(watched, event);
}

void PlayListDelegate::setHoverRow(const QModelIndex &index)
{
    if (index == m_hovered)
        return;
    const QModelIndex before = m_hovered;
    // Stored before the announcements, because isTall() reads it when the view asks for the new
    // sizes.
    m_hovered = index;
    announceSize(before);
    announceSize(index);
}

void PlayListDelegate::announceSize(const QModelIndex &index)
{
    // An invalid index stands for no row, as before the first hover or after the mouse has left.
    if (index.isValid())
        Q_EMIT sizeHintChanged(index);
}

void PlayListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::DisplayRole);
    if (!value.canConvert<PlayListItem>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const PlayListItem item = value.value<PlayListItem>();
    // Everything stays within the row's own rectangle, whatever height the view gave it.
    const QRect band(0, 0, option.rect.width(), option.rect.height());

    painter->save();
    // Clipped before the translation, since option.rect is in the view's coordinates; everything
    // below is relative to the row's corner.
    painter->setClipRect(option.rect);
    painter->translate(option.rect.topLeft());
    painter->setRenderHint(QPainter::Antialiasing);

    if (isSelected(option))
        painter->fillRect(band, QColor(0, 100, 200, 100));
    if (isHovered(option))
        painter->fillRect(band, QColor(0, 100, 200, 30));
    const bool emphasised = isSelected(option) || isHovered(option);

    // The check for an empty url keeps an entry without a url from being marked while nothing
    // plays.
    const bool nowPlaying = !m_nowPlaying.isEmpty() && item.url() == m_nowPlaying;
    painter->translate(4, 2);
    int indent = 0;
    if (nowPlaying) {
        drawNowPlayingMark(painter, band.height());
        indent = markWidth;
    }
    const QFont titleFont = textFont(12, emphasised || nowPlaying ? QFont::Bold : QFont::Normal);
    painter->setFont(titleFont);
    // Leaves 4 pixels on each side: a row 320 wide gives the title 312, or 300 beside the mark.
    const int titleWidth = qMax(0, band.width() - 8 - indent);
    const QString title =
        QFontMetrics(titleFont).elidedText(item.title(), Qt::ElideMiddle, titleWidth);
    painter->drawText(QRectF(indent, 0, titleWidth, 16), title, QTextOption());
    painter->translate(0, 22);
    // The times sit on a baseline 24 pixels down, outside a row of 20, so they wait until the view
    // has given the row its full height.
    if (emphasised && band.height() >= tallHeight) {
        painter->save();
        painter->setFont(textFont(8, QFont::Normal));
        painter->drawText(QPointF(indent, 0),
                          item.lastTimeString() + QLatin1Char('/') + item.durationString());
        painter->restore();
    }
    painter->restore();
}

QSize PlayListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.data(Qt::DisplayRole).canConvert<PlayListItem>())
        return QStyledItemDelegate::sizeHint(option, index);
    // As wide as the view shows, so that it never scrolls sideways.
    const int width = m_view ? m_view->viewport()->width() : cellWidth;
    return QSize(width, isTall(option, index) ? tallHeight : shortHeight);
}

bool PlayListDelegate::isTall(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (isHovered(option) || isSelected(option))
        return true;
    if (!m_view)
        return false;
    // The option passed for a layout need not carry this row's own state, so the remembered hover
    // row and the selection model are asked too.
    return index == m_hovered
           || (m_view->selectionModel() && m_view->selectionModel()->isSelected(index));
}
