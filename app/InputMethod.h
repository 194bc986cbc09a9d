#pragma once

class QWidget;

namespace Tovrel {

// The input method the number, remark and list controls ask for when they
// take the focus, where the system can switch input methods per control.
// Linux desktops choose the input method per session, so here the wish is
// only recorded on the control.
void PreferInputMethod(QWidget *control);

} // namespace Tovrel
