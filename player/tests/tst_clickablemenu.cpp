/*
 * Checks that ClickableMenu stays open when an enabled entry is clicked and otherwise behaves as
 * QMenu does. The cases send real mouse clicks to a shown menu built by MenuFixture, then read its
 * visibility, the check marks and the list of triggered actions. Where plain behaviour is
 * expected, the same click goes to a QMenu and its result serves as the expected value, so no Qt
 * version's habits are written down here.
 */
#include "ClickableMenu.h"

#include <QtTest>

namespace {

// A menu with two checkable entries, a separator, a disabled entry and a sub-menu entry.
struct MenuFixture {
    // Takes ownership of the menu. The connection below captures this, which stays valid because
    // the QScopedPointer member keeps the fixture from being copied.
    explicit MenuFixture(QMenu *m) : menu(m)
    {
        first = menu->addAction(QStringLiteral("First"));
        first->setCheckable(true);
        second = menu->addAction(QStringLiteral("Second"));
        second->setCheckable(true);
        separator = menu->addSeparator();
        disabled = menu->addAction(QStringLiteral("Disabled"));
        disabled->setCheckable(true);
        disabled->setEnabled(false);
        // The entry that stands for a sub-menu in its parent is the sub-menu's own menuAction().
        subMenu = menu->addMenu(QStringLiteral("More"))->menuAction();
        QObject::connect(menu.get(), &QMenu::triggered,
                         [this](QAction *action) { triggered.append(action); });
    }

    bool open()
    {
        menu->popup(QPoint(100, 100));
        return QTest::qWaitForWindowExposed(menu.get());
    }
    // Call open() first: the click is aimed at the entry's place in the menu as shown.
    void click(QAction *action) { click(menu->actionGeometry(action).center()); }
    void click(const QPoint &pos) { QTest::mouseClick(menu.get(), Qt::LeftButton, {}, pos); }

    QScopedPointer<QMenu> menu;
    QAction *first;
    QAction *second;
    QAction *separator;
    QAction *disabled;
    QAction *subMenu;
    QList<QAction *> triggered;
};

} // namespace

class tst_ClickableMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constructors()
    {
        // Declared before the menus so that it is destroyed after them; the other way round it
        // would delete children that live on the stack.
        QWidget parent;
        ClickableMenu titled(QStringLiteral("Channel"), &parent);
        QCOMPARE(titled.title(), QStringLiteral("Channel"));
        QCOMPARE(titled.parentWidget(), &parent);
        ClickableMenu untitled(&parent);
        QVERIFY(untitled.title().isEmpty());
    }

    void entryClickTogglesAndStaysOpen()
    {
        MenuFixture f(new ClickableMenu);
        QVERIFY(f.open());
        f.click(f.first);
        QVERIFY(f.menu->isVisible());
        f.click(f.second);
        QVERIFY(f.menu->isVisible());
        f.click(f.first);
        QVERIFY(f.menu->isVisible());

        // Two clicks bring the first entry back to unchecked, one click leaves the second checked,
        // and the three clicks give three signals in click order.
        QVERIFY(!f.first->isChecked());
        QVERIFY(f.second->isChecked());
        QCOMPARE(f.triggered, QList<QAction *>({f.first, f.second, f.first}));
    }

    void exclusiveGroupKeepsOneChecked()
    {
        MenuFixture f(new ClickableMenu);
        auto *group = new QActionGroup(f.menu.get());
        group->addAction(f.first);
        group->addAction(f.second);
        QVERIFY(f.open());
        f.click(f.first);
        f.click(f.second);
        // Clicking the checked entry of an exclusive group again must not uncheck it.
        f.click(f.second);
        QVERIFY(f.menu->isVisible());
        QCOMPARE(group->checkedAction(), f.second);
    }

    // The reference for the rows below: a plain menu closes on an entry click.
    void plainMenuClosesOnEntryClick()
    {
        MenuFixture f(new QMenu);
        QVERIFY(f.open());
        f.click(f.first);
        QVERIFY(!f.menu->isVisible());
        QVERIFY(f.first->isChecked());
    }

    // Away from an enabled entry, the menu does what a plain menu does.
    void offEntryClicksActLikeAPlainMenu_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("separator") << QStringLiteral("separator");
        QTest::newRow("disabled entry") << QStringLiteral("disabled");
        QTest::newRow("sub-menu entry") << QStringLiteral("subMenu");
        QTest::newRow("outside the menu") << QStringLiteral("outside");
    }
    void offEntryClicksActLikeAPlainMenu()
    {
        QFETCH(QString, target);
        // Runs one click on a new menu and sums up the result as text, so that two menus compare
        // in one step and a mismatch shows all three values. An open menu with nothing triggered
        // reads "visible 1, triggered 0, disabled checked 0".
        const auto outcome = [&target](QMenu *menu) {
            MenuFixture f(menu);
            if (!f.open())
                return QStringLiteral("not shown");
            // Relative to the menu: with its corner at 100,100 this is the screen point 80,80.
            if (target == QLatin1String("outside"))
                f.click(QPoint(-20, -20));
            else
                f.click(f.*actionOf(target));
            // Lets pending events run before the state is read.
            QTest::qWait(0);
            return QStringLiteral("visible %1, triggered %2, disabled checked %3")
                .arg(f.menu->isVisible())
                .arg(f.triggered.size())
                .arg(f.disabled->isChecked());
        };
        const QString plain = outcome(new QMenu);
        QCOMPARE(outcome(new ClickableMenu), plain);
        // Equal results alone would also pass if both menus had failed to open; "not shown" does
        // not contain this text.
        QVERIFY(plain.contains(QStringLiteral("triggered 0")));
    }

private:
    // Gives a pointer to member, not an action, because the two menus compared have their own
    // actions and the fixture exists only inside the lambda. Names other than the first two give
    // the sub-menu entry; "outside" is dealt with before this is called.
    static QAction *MenuFixture::*actionOf(const QString &name)
    {
        if (name == QLatin1String("separator"))
            return &MenuFixture::separator;
        if (name == QLatin1String("disabled"))
            return &MenuFixture::disabled;
        return &MenuFixture::subMenu;
    }
};

QTEST_MAIN(tst_ClickableMenu)
#include "tst_clickablemenu.moc"
