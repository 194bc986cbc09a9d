#pragma once

#include <QPoint>
#include <QRect>

namespace Tovrel {

// Where a window whose frame has the given size opens: at its designed
// place, unless from there it would reach past the screen's available area
// (a small screen, or a large scale factor); then moved just enough to fit,
// its top-left corner never above or left of the area.
QPoint FittedPosition(QPoint designed, QSize frame, QRect available);

// The size of the client area of a window that shows a surface of the
// designed size in room (the screen's available area less the window's
// frame): the designed size where room holds it; else as much of the
// surface as fits, with the scroll bars, each scrollBarExtent thick, that it
// then needs.
QSize FittedClientSize(QSize designed, QSize room, int scrollBarExtent);

} // namespace Tovrel
