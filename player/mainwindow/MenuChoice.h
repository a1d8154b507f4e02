#pragma once

#include <QList>
#include <QPointer>
#include <QVariant>

class QAction;

// The one checked entry of a group of checkable menu entries whose choices the window may
// refuse: a refused entry goes back to how it was, an accepted one replaces the current one.
class MenuChoice
{
public:
    QAction *current() const { return m_current; }
    bool isCurrent(const QAction *action) const { return action == m_current; }
    // `action` becomes the checked entry, the one before is unchecked.
    void accept(QAction *action);
    // `action` shows again what it showed before its click.
    void refuse(QAction *action) const;
    // The first of `actions` whose data is `data` becomes the checked entry; none when no
    // entry has it.
    void select(const QList<QAction *> &actions, const QVariant &data);
    // Makes `action` (or none) the current entry and leaves every check mark to the caller.
    void setCurrent(QAction *action) { m_current = action; }

private:
    QPointer<QAction> m_current;
};
