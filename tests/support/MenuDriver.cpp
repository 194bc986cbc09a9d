#include "MenuDriver.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

// Runs answer on the active popup or modal widget once the event loop runs,
// as it does once a menu or modal dialog is open; the returned object ends
// the wait when it goes.
std::unique_ptr<QObject> OnceOpen(const std::function<void(QWidget *)> &answer)
{
    auto guard = std::make_unique<QObject>();
    QTimer::singleShot(0, guard.get(), [answer] {
        QWidget *open = QApplication::activePopupWidget();
        answer(open ? open : QApplication::activeModalWidget());
    });
    return guard;
}

// Opens a menu with open(), notes what it holds and chooses the item of
// that text; with none, the user closes it with Esc.
MenuSeen UseMenu(const std::function<void()> &open, const QString &choice)
{
    MenuSeen seen;
    const auto wait = OnceOpen([&seen, choice](QWidget *widget) {
        auto *menu = qobject_cast<QMenu *>(widget);
        if (!menu)
            return;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(menu);
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            seen.items << action->text();
            if (action->text() == choice && !choice.isEmpty())
                chosen = action;
        }
        for (int i = 0; accessible && i < accessible->childCount(); ++i)
            seen.accessibleNames << accessible->child(i)->text(QAccessible::Name);
        if (chosen)
            menu->setActiveAction(chosen);
        QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    open();
    return seen;
}

// A right click at pos in the list's viewport, through the window as the
// platform delivers it: the press, the menu event it makes, the release.
void RightClick(Tovrel::ListBox *list, QPoint pos)
{
    QWidget *window = list->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, list->viewport()->mapTo(window, pos));
}

QPoint LineCentre(Tovrel::ListBox *list, int row)
{
    if (row < 0) // below the last line
        return QPoint(8, list->viewport()->height() - 4);
    return list->visualRect(list->model()->index(row, 0)).center();
}
