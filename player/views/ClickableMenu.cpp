#include "ClickableMenu.h"

#include <QMouseEvent>

ClickableMenu::ClickableMenu(QWidget *parent) : QMenu(parent) {}

ClickableMenu::ClickableMenu(const QString &title, QWidget *parent) : QMenu(title, parent) {}

void ClickableMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // Separators, disabled entries and sub-menu entries keep the ordinary menu behaviour: none of
    // them is triggered by a click there.
    QAction *action = actionAt(event->pos());
    if (action && action->isEnabled() && !action->isSeparator() && !action->menu()) {
        action->activate(QAction::Trigger);
        return;
    }
    QMenu::mouseReleaseEvent(event);
}
