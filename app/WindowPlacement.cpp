#include "app/WindowPlacement.h"

#include <algorithm>

namespace Tovrel {

QPoint FittedPosition(QPoint designed, QSize frame, QRect available)
{
    const int x = std::max(available.left(), std::min(designed.x(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(designed.y(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

QSize FittedClientSize(QSize designed, QSize room, int scrollBarExtent)
{
    bool scrollsDown = designed.height() > room.height();
    bool scrollsAcross = designed.width() > room.width();
    // Either scroll bar takes room from the other direction.
    scrollsAcross = scrollsAcross || (scrollsDown && designed.width() + scrollBarExtent > room.width());
    scrollsDown = scrollsDown || (scrollsAcross && designed.height() + scrollBarExtent > room.height());
    if (!scrollsDown && !scrollsAcross)
        return designed;
    return {std::min(room.width(), designed.width() + (scrollsDown ? scrollBarExtent : 0)),
            std::min(room.height(), designed.height() + (scrollsAcross ? scrollBarExtent : 0))};
}

} // namespace Tovrel
