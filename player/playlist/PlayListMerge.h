#pragma once

#include "PlayListItem.h"

#include <QList>
#include <QSet>
#include <QString>

// Joins what this instance holds with a list file another instance rewrote since this one read
// it, so that neither loses the other's changes. `base` is the file as this instance read or
// last wrote it, `theirs` the file now, `ours` the list in memory; `touched` holds the urls
// this instance added or changed.
namespace PlayListMerge {

// The play list: ours in our order without what they removed, then what they added.
QList<PlayListItem> ordered(const QList<PlayListItem> &ours, const QList<PlayListItem> &base,
                            const QList<PlayListItem> &theirs, const QSet<QString> &touched);

// The history, newest first: what we played, then their entries without what we removed, then
// ours they never knew of; at most `maxRows` (0 or less: all).
QList<PlayListItem> recent(const QList<PlayListItem> &ours, const QList<PlayListItem> &base,
                           const QList<PlayListItem> &theirs, const QSet<QString> &touched,
                           int maxRows);

// A list loaded after entries were already added to it: the play list keeps the stored entries
// first and the early ones at the end, the history keeps the early ones on top.
QList<PlayListItem> withEarlyEntries(const QList<PlayListItem> &stored,
                                     const QList<PlayListItem> &early, bool newestFirst,
                                     int maxRows);

// One entry per url: the last copy in the list stays, where it is (a stored list read in file
// order, as inserting each entry after the one before it would leave it).
QList<PlayListItem> withoutCopies(const QList<PlayListItem> &items);

} // namespace PlayListMerge
