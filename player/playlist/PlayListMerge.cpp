/*
 * Combines lists by url, with url sets answering who knew an entry. In ordered() and recent() the
 * first copy appended wins, so the order of the passes decides both the order of the result and
 * whose title, times and rating survive. An entry missing from one side counts as removed there
 * only if `base` had it; otherwise the other side added it.
 */
#include "PlayListMerge.h"

#include <algorithm>

namespace {

QSet<QString> urlsOf(const QList<PlayListItem> &items)
{
    QSet<QString> urls;
    urls.reserve(items.size());
    for (const PlayListItem &item : items)
        urls.insert(item.url());
    return urls;
}

// Drops entries from the end: 5 entries with maxRows 3 lose the last two. A limit of 0 or less
// keeps all.
void cut(QList<PlayListItem> &items, int maxRows)
{
    if (maxRows > 0 && items.size() > maxRows)
        items.erase(items.begin() + maxRows, items.end());
}

} // namespace

namespace PlayListMerge {

QList<PlayListItem> ordered(const QList<PlayListItem> &ours, const QList<PlayListItem> &base,
                            const QList<PlayListItem> &theirs, const QSet<QString> &touched)
{
    const QSet<QString> baseUrls = urlsOf(base);
    const QSet<QString> theirUrls = urlsOf(theirs);
    QList<PlayListItem> merged;
    QSet<QString> mergedUrls;
    for (const PlayListItem &item : ours) {
        // With base A B, ours A B C and theirs A D, B goes and the result is A C D. Had we touched
        // B, it would stay: A B C D.
        const bool removedByThem = baseUrls.contains(item.url()) && !theirUrls.contains(item.url())
                                   && !touched.contains(item.url());
        if (!removedByThem && !mergedUrls.contains(item.url())) {
            merged.append(item);
            mergedUrls.insert(item.url());
        }
    }
    for (const PlayListItem &item : theirs) {
        // An entry of theirs that base had and the result lacks was removed by us, so it is not
        // brought back.
        if (!baseUrls.contains(item.url()) && !mergedUrls.contains(item.url())) {
            merged.append(item);
            mergedUrls.insert(item.url());
        }
    }
    return merged;
}

QList<PlayListItem> recent(const QList<PlayListItem> &ours, const QList<PlayListItem> &base,
                           const QList<PlayListItem> &theirs, const QSet<QString> &touched,
                           int maxRows)
{
    const QSet<QString> ourUrls = urlsOf(ours);
    const QSet<QString> baseUrls = urlsOf(base);
    QList<PlayListItem> merged;
    QSet<QString> mergedUrls;
    for (const PlayListItem &item : ours) {
        // Touched entries lead in our order and with our data, even where the other side dropped
        // them.
        if (touched.contains(item.url()) && !mergedUrls.contains(item.url())) {
            merged.append(item);
            mergedUrls.insert(item.url());
        }
    }
    for (const PlayListItem &item : theirs) {
        // The mirror of the test in ordered(). Entries both sides hold untouched take the other
        // side's copy and place.
        const bool removedByUs = !ourUrls.contains(item.url()) && baseUrls.contains(item.url());
        if (!removedByUs && !mergedUrls.contains(item.url())) {
            merged.append(item);
            mergedUrls.insert(item.url());
        }
    }
    // Ours that the other side never knew of; the ones it knew and dropped stay dropped.
    for (const PlayListItem &item : ours) {
        if (!baseUrls.contains(item.url()) && !mergedUrls.contains(item.url())) {
            merged.append(item);
            mergedUrls.insert(item.url());
        }
    }
    cut(merged, maxRows);
    return merged;
}

QList<PlayListItem> withEarlyEntries(const QList<PlayListItem> &stored,
                                     const QList<PlayListItem> &early, bool newestFirst,
                                     int maxRows)
{
    const QSet<QString> earlyUrls = urlsOf(early);
    QList<PlayListItem> kept;
    for (const PlayListItem &item : stored) {
        if (!earlyUrls.contains(item.url()))
            kept.append(item);
    }
    // Stored A B C with early B D gives B D A C for newest first, else A C B D.
    QList<PlayListItem> merged = newestFirst ? early + kept : kept + early;
    cut(merged, maxRows);
    return merged;
}

QList<PlayListItem> withoutCopies(const QList<PlayListItem> &items)
{
    QList<PlayListItem> kept;
    QSet<QString> seen;
    seen.reserve(items.size());
    // Walking backwards meets the last copy first: A B A collects A, B, and the reversal gives B
    // A.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if (!seen.contains(it->url())) {
            seen.insert(it->url());
            kept.append(*it);
        }
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

} // namespace PlayListMerge
