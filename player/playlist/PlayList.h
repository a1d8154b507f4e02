#pragma once

#include "PlayListFile.h"
#include "PlayListItem.h"

#include <QModelIndex>
#include <QSet>
#include <QWidget>

class QListView;
class QThread;
class PlayListDelegate;
class PlayListModel;

// One list of media entries (the play list or the history): the user adds, removes, clears,
// reorders and activates entries, and the list is kept in its save file between runs. A save
// replaces the file atomically and keeps what another instance wrote to it meanwhile.
class PlayList : public QWidget
{
    Q_OBJECT
public:
    explicit PlayList(QWidget *parent = nullptr);
    // Waits for a load still running; saving is the owner's call, once.
    ~PlayList() override;

    void setSaveFile(const QString &path);
    QString saveFile() const;
    // A value of 0 or less means unlimited. A list with a maximum keeps its newest entries on
    // top (the history).
    void setMaxRows(int maxRows);
    int maxRows() const;

    // Reads the save file now. A damaged file gives its intact entries; the damage is logged
    // and the damaged file kept beside the list at the next save.
    void load();
    // Reads the save file on a worker thread; entries added meanwhile are kept. Emits loaded().
    void loadInBackground();
    bool isLoading() const;
    // Writes the list; false (logged with the reason) when the file could not be written,
    // which leaves the previous file as it was.
    bool save();

    // Inserts an entry for a media address, titled by its file name for local files.
    void insert(const QString &url, int row = 0);
    // Inserts at row (0 to rowCount); the list then holds at most maxRows entries, and a copy of
    // the url below or above the row is removed. Returns the row the item landed at, or -1,
    // changing nothing, for a row outside the list.
    int insertItemAt(const PlayListItem &item, int row = 0);
    // A default item for a row outside the list.
    PlayListItem itemAt(int row) const;
    void setItemAt(const PlayListItem &item, int row = 0);
    int count() const;
    // Removes every entry of the url.
    void remove(const QString &url);
    // The first row holding the url, or -1.
    int rowOf(const QString &url) const;
    // The entry that plays now (an empty url for none) is marked in the list.
    void setNowPlaying(const QString &url);

public Q_SLOTS:
    void clearItems();
    void removeSelectedItems();
    void addItems();
    // Activation of an entry: announces its url and saves the list.
    void onAboutToPlay(const QModelIndex &index);

Q_SIGNALS:
    void aboutToPlay(const QString &url);
    // A load in the background has put its entries into the list.
    void loaded();

private:
    void applyLoaded(const PlayListFile &file, const QList<PlayListItem> &unique,
                     bool keepEarlyEntries);
    void finishLoading();
    void reportDamage(const PlayListFile &file);
    QList<PlayListItem> mergedWith(const PlayListFile &onDisk) const;
    bool keepDamagedFile(QString *error);
    void dropRowsBeyond(int rows);
    int findItem(const PlayListItem &item, int from, int step) const;

    QListView *m_listView = nullptr;
    PlayListModel *m_model = nullptr;
    PlayListDelegate *m_delegate = nullptr;
    int m_maxRows = -1;
    QString m_saveFile;

    // The file as this instance last read or wrote it, to see and merge another's writes.
    QList<PlayListItem> m_base;
    PlayListFile::Stamp m_baseStamp;
    // Urls this instance added or changed since.
    QSet<QString> m_touched;
    // A damaged file read: its bytes go beside the list before the list replaces it.
    PlayListFile m_damaged;
    bool m_damagedPending = false;

    // Set by every change through the model; a list neither changed nor rewritten by another
    // instance is not written again.
    bool m_dirty = false;

    QThread *m_loader = nullptr;
    PlayListFile m_loading;
    QList<PlayListItem> m_loadingUnique;
};
