#pragma once

class QWidget;

namespace Tovrel {

// What screen readers are told of the main window. The window is a window
// (not a filler), named by its caption; its children and those of its
// client area are its controls, without the widgets that only decorate it.
// A status line is a status bar (StatusLine). Installed once, before the
// window is made.
void UseWindowAccessibility();

// Leaves a widget that only decorates (a strip of the focus ring, a busy
// bar, a helper that is never shown) out of what screen readers are told:
// the main window and its client area list their children without it. For
// widgets placed on either of them.
void HideFromAccessibility(QWidget *decoration);

} // namespace Tovrel
