#include "app/EntryCommands.h"

#include "app/WindowTexts.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMenu>

namespace Tovrel {

namespace {

// The keys are taken as the list receives them, before it looks for a line
// by its first letter: a shortcut would lose S and N to that search.
class EntryKeys : public QObject {
public:
    EntryKeys(QAbstractItemView *list, EntryCommands commands) : QObject(list), commands_(std::move(commands))
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const QKeyCombination keys = static_cast<QKeyEvent *>(event)->keyCombination();
        const std::function<void()> *command = nullptr;
        if (keys == (Qt::CTRL | Qt::Key_U))
            command = &commands_.markUnread;
        else if (keys == (Qt::CTRL | Qt::Key_D) || keys == QKeyCombination(Qt::Key_S))
            command = &commands_.toggleStar;
        else if (keys == QKeyCombination(Qt::Key_N))
            command = &commands_.showNextUnread;
        if (!command)
            return QObject::eventFilter(watched, event);
        (*command)();
        return true;
    }

private:
    EntryCommands commands_;
};

} // namespace

void BindEntryKeys(QAbstractItemView *list, const EntryCommands &commands)
{
    new EntryKeys(list, commands);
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
