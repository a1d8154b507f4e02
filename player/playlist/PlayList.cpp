#include "PlayList.h"

#include "PlayListDelegate.h"
#include "PlayListModel.h"

#include <QDataStream>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QToolButton *toolButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    return button;
}

} // namespace

PlayList::PlayList(QWidget *parent)
    : QWidget(parent),
      m_listView(new QListView(this)),
      m_model(new PlayListModel(this)),
      m_delegate(new PlayListDelegate(this))
{
    m_listView->setModel(m_model);
    m_listView->setItemDelegate(m_delegate);
    m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setToolTip(QStringLiteral("Ctrl/Shift + ") + tr("Click to select multiple"));

    QToolButton *clearButton = toolButton(tr("Clear"), this);
    QToolButton *removeButton = toolButton(QStringLiteral("-"), this);
    removeButton->setToolTip(tr("Remove selected items"));
    QToolButton *addButton = toolButton(QStringLiteral("+"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(clearButton);
    buttons->addSpacing(width());
    buttons->addWidget(removeButton);
    buttons->addWidget(addButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_listView);
    layout->addLayout(buttons);

    connect(clearButton, &QToolButton::clicked, this, &PlayList::clearItems);
    connect(removeButton, &QToolButton::clicked, this, &PlayList::removeSelectedItems);
    connect(addButton, &QToolButton::clicked, this, &PlayList::addItems);
    connect(m_listView, &QListView::doubleClicked, this, &PlayList::onAboutToPlay);
}

PlayList::~PlayList()
{
    qDebug("+++++++++++++~PlayList()");
    save();
}

void PlayList::setSaveFile(const QString &path)
{
    m_saveFile = path;
}

QString PlayList::saveFile() const
{
    return m_saveFile;
}

void PlayList::setMaxRows(int maxRows)
{
    m_maxRows = maxRows;
}

int PlayList::maxRows() const
{
    return m_maxRows;
}

void PlayList::load()
{
    QFile file(m_saveFile);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    QDataStream stream(&file);
    const QList<PlayListItem> items = PlayListItem::readList(stream);
    // Each entry goes right after the one before it; a duplicate that moved an earlier copy
    // leaves the list one shorter, so the row follows the list instead of the file position.
    int row = 0;
    for (const PlayListItem &item : items) {
        if (m_maxRows > 0 && m_model->rowCount() >= m_maxRows)
            break;
        const int landed = insertItemAt(item, qMin(row, m_model->rowCount()));
        if (landed >= 0)
            row = landed + 1;
    }
}

void PlayList::save()
{
    QFile file(m_saveFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("File open error: %s", qUtf8Printable(file.errorString()));
        return;
    }
    QDataStream stream(&file);
    stream << m_model->items();
}

int PlayList::count() const
{
    return m_model->rowCount();
}

void PlayList::insert(const QString &url, int row)
{
    PlayListItem item;
    item.setUrl(url);
    item.setDuration(0);
    item.setLastTime(0);
    const bool local =
        !url.contains(QLatin1String("://")) || url.startsWith(QLatin1String("file://"));
    item.setTitle(local ? QFileInfo(url).fileName() : url);
    insertItemAt(item, row);
}

int PlayList::insertItemAt(const PlayListItem &item, int row)
{
    if (row < 0 || row > m_model->rowCount())
        return -1;
    if (m_maxRows > 0 && m_model->rowCount() >= m_maxRows)
        dropRowsBeyond(m_maxRows - 1);
    // The entry now at row is left alone: only copies below it and above it go.
    const int later = findItem(item, row + 1, 1);
    if (later >= 0)
        m_model->removeRows(later, 1);
    // Appending to a full list: the dropped last row makes room at the new end.
    row = qMin(row, m_model->rowCount());
    m_model->insertRows(row, 1);
    const int earlier = findItem(item, row - 1, -1);
    if (earlier >= 0) {
        m_model->removeRows(earlier, 1);
        --row;
    }
    setItemAt(item, row);
    return row;
}

PlayListItem PlayList::itemAt(int row) const
{
    return m_model->data(m_model->index(row), Qt::DisplayRole).value<PlayListItem>();
}

void PlayList::setItemAt(const PlayListItem &item, int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_model->setData(m_model->index(row), QVariant::fromValue(item), Qt::DisplayRole);
}

void PlayList::remove(const QString &url)
{
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        if (itemAt(row).url() == url)
            m_model->removeRows(row, 1);
    }
}

void PlayList::clearItems()
{
    if (m_model->rowCount() > 0)
        m_model->removeRows(0, m_model->rowCount());
}

void PlayList::removeSelectedItems()
{
    const QItemSelectionModel *selection = m_listView->selectionModel();
    if (!selection->hasSelection())
        return;
    QList<int> rows;
    for (const QModelIndex &index : selection->selectedIndexes())
        rows.append(index.row());
    // Highest first, so each removal leaves the rows still to go where they are.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        m_model->removeRows(row, 1);
}

void PlayList::addItems()
{
    const QStringList paths = QFileDialog::getOpenFileNames(nullptr, tr("Select files"));
    // A skipped path still counts, but never pushes a later file past the end of the list.
    for (int j = 0; j < paths.size(); ++j) {
        if (QFileInfo(paths.at(j)).isFile())
            insert(paths.at(j), qMin(j, m_model->rowCount()));
    }
}

void PlayList::onAboutToPlay(const QModelIndex &index)
{
    const PlayListItem item = index.data(Qt::DisplayRole).value<PlayListItem>();
    Q_EMIT aboutToPlay(item.url());
    save();
}

void PlayList::dropRowsBeyond(int rows)
{
    const int excess = m_model->rowCount() - rows;
    if (excess > 0)
        m_model->removeRows(rows, excess);
}

int PlayList::rowOf(const QString &url) const
{
    PlayListItem item;
    item.setUrl(url);
    return findItem(item, 0, 1);
}

int PlayList::findItem(const PlayListItem &item, int from, int step) const
{
    for (int row = from; row >= 0 && row < m_model->rowCount(); row += step) {
        if (itemAt(row) == item)
            return row;
    }
    return -1;
}
