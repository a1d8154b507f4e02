#pragma once

#include "PlayListItem.h"

#include <QModelIndex>
#include <QWidget>

class QListView;
class PlayListDelegate;
class PlayListModel;

// One list of media entries (the play list or the history): the user adds, removes, clears and
// activates entries, and the list is kept in its save file between runs.
class PlayList : public QWidget
{
    Q_OBJECT
public:
    explicit PlayList(QWidget *parent = nullptr);
    // Saves the list.
    ~PlayList() override;

    void setSaveFile(const QString &path);
    QString saveFile() const;
    // A value of 0 or less means unlimited.
    void setMaxRows(int maxRows);
    int maxRows() const;

    void load();
    void save();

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

public Q_SLOTS:
    void clearItems();
    void removeSelectedItems();
    void addItems();
    // Activation of an entry: announces its url and saves the list.
    void onAboutToPlay(const QModelIndex &index);

Q_SIGNALS:
    void aboutToPlay(const QString &url);

private:
    void dropRowsBeyond(int rows);
    int findItem(const PlayListItem &item, int from, int step) const;

    QListView *m_listView = nullptr;
    PlayListModel *m_model = nullptr;
    PlayListDelegate *m_delegate = nullptr;
    int m_maxRows = -1;
    QString m_saveFile;
};
