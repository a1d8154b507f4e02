#pragma once

#include <QMenu>

// A menu that stays open when one of its entries is clicked, so that several checkable entries
// can be toggled in one go.
class ClickableMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ClickableMenu(QWidget *parent = nullptr);
    explicit ClickableMenu(const QString &title, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
