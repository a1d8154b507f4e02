#include "TVView.h"

#include "ChannelFile.h"

#include <QFile>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int NameColumn = 0;
// Kept in the item but not shown: the tree has a single column.
constexpr int AddressColumn = 1;
} // namespace

TVView::TVView(QWidget *parent) : QWidget(parent), m_tree(new QTreeWidget(this))
{
    setWindowTitle(tr("Online TV channels"));
    m_tree->setColumnCount(1);
    m_tree->setAnimated(true);
    m_tree->setHeaderHidden(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TVView::onItemDoubleClick);
    // Reading the file waits until construction has returned.
    QTimer::singleShot(0, this, &TVView::load);
}

void TVView::load()
{
    QFile file(ChannelFile::path());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<ChannelGroup> groups = ChannelFile::read(file);
    for (int i = 0; i < groups.size(); ++i) {
        auto *groupItem = new QTreeWidgetItem(m_tree, QStringList(groups[i].name));
        for (const auto &channel : groups[i].channels) {
            auto *item = new QTreeWidgetItem(groupItem);
            item->setText(NameColumn, channel.first);
            item->setText(AddressColumn, channel.second);
        }
        // The unnamed group comes first and starts open; named groups start collapsed.
        if (i == 0)
            groupItem->setExpanded(true);
    }
    m_tree->resizeColumnToContents(NameColumn);
}

void TVView::onItemDoubleClick(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column);
    Q_EMIT clicked(item->text(NameColumn), item->text(AddressColumn));
}
