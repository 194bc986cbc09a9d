#pragma once

#include <QPoint>
#include <QRect>

namespace Tovrel {

// Where a window whose frame has the given size opens: at its designed
// place, unless from there it would reach past the screen's available area
// (a small screen, or a large scale factor); then moved just enough to fit,
// its top-left corner never above or left of the area.
QPoint FittedPosition(QPoint designed, QSize frame, QRect available);

} // namespace Tovrel
