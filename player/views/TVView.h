#pragma once

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// A window listing online channels by group; double-clicking one asks for it to be played.
class TVView : public QWidget
{
    Q_OBJECT

public:
    explicit TVView(QWidget *parent = nullptr);

Q_SIGNALS:
    // key is the channel's name, value its address (empty for a group).
    void clicked(const QString &key, const QString &value);

public Q_SLOTS:
    // Appends the groups of the channel file to the tree.
    void load();
    void onItemDoubleClick(QTreeWidgetItem *item, int column);

private:
    QTreeWidget *m_tree;
};
