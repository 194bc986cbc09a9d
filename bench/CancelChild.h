#pragma once

#include <QString>

namespace Tovrel {

// The window side of the cancel figure, in a process of its own: mode is
// cancel, esc or close. Prints "ended <to the handler's end> <to the window
// answering>", in ms from the press, or, for close, "closing <monotonic ms>"
// before it closes the window and ends.
int RunCancelChild(const QString &mode);

} // namespace Tovrel
