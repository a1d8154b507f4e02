#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Paints an entry as its title, and for a selected or hovered entry a tinted band with the last
// position and the duration below the title; the entry that plays now carries a mark. Selected
// and hovered rows are taller: attached to a view, the delegate follows the view's selection and
// the row under the mouse and has the view lay its rows out again whenever a height changes, so
// a row is always drawn within its own height.
class PlayListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PlayListDelegate(QObject *parent = nullptr);

    // Follows the view's selection and hover; call after the view has its model.
    void attachTo(QAbstractItemView *view);
    // The url of the entry that plays now; empty for none.
    void setNowPlaying(const QString &url);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isTall(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void setHoverRow(const QModelIndex &index);
    void announceSize(const QModelIndex &index);

    QPointer<QAbstractItemView> m_view;
    // Compared without reaching through m_view: the viewport's last events come while the view,
    // its parent, is already half destroyed.
    QPointer<QWidget> m_viewport;
    QPersistentModelIndex m_hovered;
    QString m_nowPlaying;
};
