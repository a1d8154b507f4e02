#pragma once

#include <QList>
#include <QStyledItemDelegate>

// Paints an entry as its title, and for a selected or hovered entry a tinted band with the last
// position and the duration below the title. Such rows are taller; the row last under the mouse
// keeps its height until another row is hovered. Attach it only to views of a PlayListModel.
class PlayListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PlayListDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool isEmphasised(const QStyleOptionViewItem &option, int row) const;
    void trackSelection(const QStyleOptionViewItem &option, int row) const;
    void trackHover(const QModelIndex &index) const;

    // Rows as last painted; refreshed by painting, not by row insertion or removal.
    mutable QList<int> m_selectedRows;
    mutable int m_hoverRow = -1;
};
