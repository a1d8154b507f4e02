/*
 * Moves the check mark within a group of menu entries by remembering the current entry and setting
 * the marks to match it.
 */
#include "MenuChoice.h"

#include <QAction>

void MenuChoice::accept(QAction *action)
{
    if (m_current && m_current != action)
        m_current->setChecked(false);
    m_current = action;
    action->setChecked(true);
}

void MenuChoice::refuse(QAction *action) const
{
    action->setChecked(action == m_current);
}

void MenuChoice::select(const QList<QAction *> &actions, const QVariant &data)
{
    if (m_current)
        m_current->setChecked(false);
    // Cleared before the search, so that nothing stays current when no entry matches.
    m_current = nullptr;
    for (QAction *action : actions) {
        if (action->data() == data) {
            accept(action);
            return;
        }
    }
}
