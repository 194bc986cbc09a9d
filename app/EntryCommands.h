#pragma once

#include "store/EntryTypes.h"

#include <functional>

class QAbstractItemView;
class QMenu;

namespace Tovrel {

// The commands on one entry of a list of entries, the entry list's and the
// archive's alike: each acts on the list's current line.
struct EntryCommands {
    std::function<void()> markUnread;
    std::function<void()> toggleStar;
    // Shows the first unread entry below the current line.
    std::function<void()> showNextUnread;
};

// Ctrl+U marks unread, Ctrl+D or S stars or unstars, N shows the next
// unread entry, while the list has the keyboard focus.
void BindEntryKeys(QAbstractItemView *list, const EntryCommands &commands);

// 标为未读 (for an entry read) and 加入收藏 or 取消收藏, added to a menu for
// an entry with marks, running the commands given.
void AddMarkActions(QMenu &menu, const EntryMarks &marks, const std::function<void()> &markUnread,
                    const std::function<void()> &toggleStar);

} // namespace Tovrel
