#pragma once

#include <QDialog>
#include <QList>

class ConfigPageBase;
class QAbstractButton;
class QDialogButtonBox;
class QTabWidget;

// The settings window: the option pages as tabs on the left, with Reset, Ok, Cancel and Apply.
// There is one modeless instance for the whole program, a child of the window that first asks
// for it; closing it only hides it. Escape and the title bar's close act as Cancel.
class ConfigDialog : public QDialog
{
    Q_OBJECT

public:
    static void display(QWidget *parent = nullptr);

    // Loads the page from the configuration, makes it wait for Apply, and appends it as a tab.
    void addPage(ConfigPageBase *page);
    QList<ConfigPageBase *> pages() const;

public Q_SLOTS:
    void onButtonClicked(QAbstractButton *button);
    // False, with the reason shown, when a page holds what cannot be applied.
    bool onApply();
    void onCancel();
    void onReset();
    // Asks before every setting goes back to its default.
    void confirmReset();
    void reject() override;
    void accept() override;

private:
    explicit ConfigDialog(QWidget *parent = nullptr);
    void fixSize();

    QTabWidget *m_tabs;
    QDialogButtonBox *m_buttons;
    QList<ConfigPageBase *> m_pages;
    bool m_keepOpen = false;
};
