#include "app/EntryCommands.h"

#include "app/WindowTexts.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QShortcut>

namespace Tovrel {

namespace {

void OnKey(QAbstractItemView *list, QKeyCombination keys, const std::function<void()> &command)
{
    auto *shortcut = new QShortcut(QKeySequence(keys), list);
    // A letter typed into the list acts here rather than finding a line.
    shortcut->setContext(Qt::WidgetShortcut);
    QObject::connect(shortcut, &QShortcut::activated, list, command);
}

} // namespace

void BindEntryKeys(QAbstractItemView *list, const EntryCommands &commands)
{
    OnKey(list, Qt::CTRL | Qt::Key_U, commands.markUnread);
    OnKey(list, Qt::CTRL | Qt::Key_D, commands.toggleStar);
    OnKey(list, QKeyCombination(Qt::Key_S), commands.toggleStar);
    OnKey(list, QKeyCombination(Qt::Key_N), commands.showNextUnread);
}

void AddMarkActions(QMenu &menu, const EntryMarks &marks, const std::function<void()> &markUnread,
                    const std::function<void()> &toggleStar)
{
    QAction *unread = menu.addAction(kMarkUnread, &menu, markUnread);
    unread->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    unread->setEnabled(marks.read);
    QAction *star = menu.addAction(marks.starred ? kUnstar : kStar, &menu, toggleStar);
    star->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
}

} // namespace Tovrel
