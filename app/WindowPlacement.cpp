#include "app/WindowPlacement.h"

#include <algorithm>

namespace Tovrel {

QPoint FittedPosition(QPoint designed, QSize frame, QRect available)
{
    const int x = std::max(available.left(), std::min(designed.x(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(designed.y(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

} // namespace Tovrel
