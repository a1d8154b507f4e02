/*
 * Keeps an ordered list of media entries in a model shown by a list view, and keeps it in step
 * with a save file that another instance may write too. A load, direct or on a worker thread, ends
 * in applyLoaded(), which remembers the file's entries and stamp as the base. save() compares the
 * stamp on disk with that base and merges when they differ. Edits go through the model, whose
 * signals set the dirty flag, while urls set or inserted are noted as touched for the merge. A
 * load still running is completed before a save or a direct load goes on.
 */
#include "PlayList.h"

#include "PlayListDelegate.h"
#include "PlayListMerge.h"
#include "PlayListModel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListView>
#include <QLockFile>
#include <QScrollBar>
#include <QThread>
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
    // The model has to be set before attachTo() below: setting it gives the view the selection
    // model that the delegate connects to.
    m_listView->setModel(m_model);
    m_listView->setItemDelegate(m_delegate);
    m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, the view emits entered() only while a button is held, and the delegate's
    // hovered row would not follow the pointer.
    m_listView->setMouseTracking(true);
    m_listView->viewport()->setAttribute(Qt::WA_Hover);
    // Rows fill the view's width and their titles are cut to it: nothing to scroll sideways.
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->setResizeMode(QListView::Adjust);
    // Long lists are laid out in steps, so the window stays responsive.
    m_listView->setLayoutMode(QListView::Batched);
    m_listView->setBatchSize(500);
    m_listView->setDragDropMode(QAbstractItemView::InternalMove);
    m_listView->setDefaultDropAction(Qt::MoveAction);
    m_listView->setDragEnabled(true);
    m_listView->setDropIndicatorShown(true);
    m_delegate->attachTo(m_listView);
    // Listening to the model instead of the buttons also catches rows the user drags to another
    // place.
    auto markDirty = [this] { m_dirty = true; };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, markDirty);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, markDirty);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, markDirty);
    connect(m_model, &QAbstractItemModel::dataChanged, this, markDirty);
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
    // The worker writes into m_loading and m_loadingUnique, so these members must outlive it.
    if (m_loader)
        m_loader->wait();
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
    // A background load is completed first, so that its result cannot arrive later and replace
    // this one. The entries shown so far are then dropped, not joined with the file's.
    finishLoading();
    PlayListFile file(m_saveFile);
    file.read();
    applyLoaded(file, PlayListMerge::withoutCopies(file.items()), false);
}

void PlayList::loadInBackground()
{
    if (m_loader)
        return;
    m_loading = PlayListFile(m_saveFile);
    // Until the thread has ended only the worker uses m_loading and m_loadingUnique;
    // finishLoading() waits for it before reading them. The model is left to the list's own
    // thread.
    m_loader = QThread::create([this] {
        m_loading.read();
        m_loadingUnique = PlayListMerge::withoutCopies(m_loading.items());
    });
    // The signal comes from the worker thread, so the call is queued and finishLoading() runs in
    // the thread of the widget, where the model may be changed.
    connect(m_loader, &QThread::finished, this, &PlayList::finishLoading);
    m_loader->start();
}

bool PlayList::isLoading() const
{
    return m_loader != nullptr;
}

void PlayList::finishLoading()
{
    // Reached from the thread's finished() and from load() and save(), whichever comes first; a
    // later call finds no loader and does nothing.
    if (!m_loader)
        return;
    m_loader->wait();
    delete m_loader;
    // Cleared before loaded() goes out, so a slot that calls save() or isLoading() finds the load
    // done.
    m_loader = nullptr;
    applyLoaded(m_loading, m_loadingUnique, true);
    m_loading = PlayListFile();
    m_loadingUnique.clear();
    Q_EMIT loaded();
}

void PlayList::applyLoaded(const PlayListFile &file, const QList<PlayListItem> &unique,
                           bool keepEarlyEntries)
{
    reportDamage(file);
    // The base is the file's content with its copies, not the list shown: a merge has to compare
    // against what was really read.
    m_base = file.items();
    m_baseStamp = file.stamp();
    const bool early = keepEarlyEntries && m_model->rowCount() > 0;
    QList<PlayListItem> items = unique;
    if (early)
        items = PlayListMerge::withEarlyEntries(items, m_model->items(), m_maxRows > 0, m_maxRows);
    else if (m_maxRows > 0 && items.size() > m_maxRows)
        items.erase(items.begin() + m_maxRows, items.end());
    // Signals the model sends from here may set m_dirty, so the flag gets its value only
    // afterwards. A file of 5 entries with one copy shows 4 and counts as changed; so does a file
    // cut to m_maxRows.
    m_model->setItems(items);
    // What is shown differs from the file only by entries added meanwhile or dropped copies.
    m_dirty = early || items.size() != file.items().size();
}

void PlayList::reportDamage(const PlayListFile &file)
{
    if (!file.isDamaged())
        return;
    qWarning("%s is damaged: %s; the damaged file is kept beside it when the list is saved",
             qUtf8Printable(file.path()), qUtf8Printable(file.damageText()));
    m_damaged = file;
    // With a size of 0 there are no bytes to keep, so the damage is only logged and the next save
    // has nothing to set aside.
    m_damagedPending = file.size() > 0;
}

bool PlayList::save()
{
    finishLoading();
    // One instance at a time reads, joins and replaces the file.
    QLockFile lock(m_saveFile + QLatin1String(".lock"));
    // Waits up to two seconds. A lock that cannot be had does not stop the save; the one obtained
    // is held until the function returns, so it covers the stamp, the merge and the write.
    if (!lock.tryLock(2000) && lock.error() == QLockFile::LockFailedError)
        qWarning("%s is locked by another instance; saving anyway", qUtf8Printable(m_saveFile));
    QList<PlayListItem> items = m_model->items();
    const PlayListFile::Stamp now = PlayListFile::stampOf(m_saveFile);
    // Skipping the write takes all four conditions: a list that has not changed is still written
    // when its file has disappeared, was rewritten, or waits to be kept as damaged.
    if (!m_dirty && !m_damagedPending && now.exists && now == m_baseStamp)
        return true;
    // Another stamp means the file is not the one in m_base. It is read again under the lock, and
    // damage found now is noted before keepDamagedFile() runs below.
    if (now != m_baseStamp) {
        PlayListFile onDisk(m_saveFile);
        onDisk.read();
        reportDamage(onDisk);
        items = mergedWith(onDisk);
    }
    QString error;
    // Has to come before the write, which replaces the only copy of the damaged bytes. If keeping
    // them fails, the save stops and the file stays as it is.
    if (!keepDamagedFile(&error)) {
        qWarning("File open error: %s: the damaged list could not be kept (%s), so it is not "
                 "replaced",
                 qUtf8Printable(m_saveFile), qUtf8Printable(error));
        return false;
    }
    const PlayListFile::Stamp written = PlayListFile::write(m_saveFile, items, &error);
    if (!written.exists) {
        qWarning("File open error: %s: %s", qUtf8Printable(m_saveFile), qUtf8Printable(error));
        return false;
    }
    // What was written is the new base, so the next merge counts only changes made after this
    // point.
    m_base = items;
    m_baseStamp = written;
    m_touched.clear();
    m_dirty = false;
    // A merge may have brought in or dropped entries; the model is reset only if the result
    // differs from what it shows.
    if (items.size() != m_model->rowCount() || items != m_model->items())
        m_model->setItems(items);
    return true;
}

QList<PlayListItem> PlayList::mergedWith(const PlayListFile &onDisk) const
{
    // A file removed meanwhile, or cut, says nothing about entries it lacks: only what it holds
    // beyond what this instance read counts, nothing counts as removed by the other side.
    QList<PlayListItem> base = m_base;
    // With A, B and C in the base and a damaged file holding A and C, the base shrinks to A and C,
    // so the missing B does not look like the other instance's removal.
    if (!onDisk.stamp().exists || onDisk.isDamaged()) {
        QSet<QString> present;
        for (const PlayListItem &item : onDisk.items())
            present.insert(item.url());
        base.erase(std::remove_if(base.begin(), base.end(),
                                  [&present](const PlayListItem &item) {
                                      return !present.contains(item.url());
                                  }),
                   base.end());
    }
    if (m_maxRows > 0)
        return PlayListMerge::recent(m_model->items(), base, onDisk.items(), m_touched, m_maxRows);
    return PlayListMerge::ordered(m_model->items(), base, onDisk.items(), m_touched);
}

bool PlayList::keepDamagedFile(QString *error)
{
    if (!m_damagedPending)
        return true;
    const QString kept = m_damaged.keepDamaged(error);
    // An empty name means failure; the pending flag stays set, so the next save tries again.
    if (kept.isEmpty())
        return false;
    qWarning("The damaged %s is kept as %s", qUtf8Printable(m_saveFile), qUtf8Printable(kept));
    m_damagedPending = false;
    m_damaged = PlayListFile();
    return true;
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
    // Makes room first, so the insertion never exceeds the maximum: with m_maxRows 3 and three
    // rows, the last one goes.
    if (m_maxRows > 0 && m_model->rowCount() >= m_maxRows)
        dropRowsBeyond(m_maxRows - 1);
    // The entry now at row is left alone: only copies below it and above it go.
    const int later = findItem(item, row + 1, 1);
    if (later >= 0)
        m_model->removeRows(later, 1);
    // Appending to a full list: the dropped last row makes room at the new end.
    row = qMin(row, m_model->rowCount());
    // An empty row goes in first and is filled at the end, once its final place is known.
    // Inserting A at row 2 of A, B, C gives A, B, empty, C; the copy at row 0 is removed, the
    // empty row moves up to 1, and 1 is returned.
    m_model->insertRows(row, 1);
    const int earlier = findItem(item, row - 1, -1);
    if (earlier >= 0) {
        m_model->removeRows(earlier, 1);
        --row;
    }
    setItemAt(item, row);
    m_touched.insert(item.url());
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
    m_touched.insert(item.url());
}

void PlayList::remove(const QString &url)
{
    // Runs backwards, because a removal shifts only the rows after it, which have been checked
    // already.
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
    // Row numbers are collected before anything is removed, since each removal changes the
    // selection itself.
    QList<int> rows;
    for (const QModelIndex &index : selection->selectedIndexes())
        rows.append(index.row());
    // Highest first, so each removal leaves the rows still to go where they are.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // unique() drops only neighbouring duplicates, so it relies on the sort above.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        m_model->removeRows(row, 1);
}

void PlayList::addItems()
{
    // The chosen files go to the top in the dialog's order. On an empty list, if the second of
    // three paths is skipped, the third has j = 2 but only one row exists, so it goes in at row 1.
    const QStringList paths = QFileDialog::getOpenFileNames(nullptr, tr("Select files"));
    // A skipped path still counts, but never pushes a later file past the end of the list.
    for (int j = 0; j < paths.size(); ++j) {
        if (QFileInfo(paths.at(j)).isFile())
            insert(paths.at(j), qMin(j, m_model->rowCount()));
    }
}

void PlayList::onAboutToPlay(const QModelIndex &index)
{
    // The item is copied before the signal, because slots and save() may change the model and
    // leave the index stale. Saving last includes what directly connected slots changed.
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
    return m_model->rowOf(url);
}

void PlayList::setNowPlaying(const QString &url)
{
    m_delegate->setNowPlaying(url);
    // The delegate only stores the url and the model does not change, so the repaint has to be
    // asked for here.
    m_listView->viewport()->update();
}

int PlayList::findItem(const PlayListItem &item, int from, int step) const
{
    const QList<PlayListItem> items = m_model->items();
    // A start outside the list ends the loop at once with -1, so insertItemAt() can pass row + 1
    // or row - 1 unchecked.
    for (int row = from; row >= 0 && row < items.size(); row += step) {
        if (items.at(row) == item)
            return row;
    }
    return -1;
}
