#pragma once

class QDialog;
class QDialogButtonBox;

namespace Tovrel {

// The buttons of the program's small dialogs: 确定, the default, accepting
// the dialog, and 取消 (and Esc) rejecting it.
QDialogButtonBox *AcceptOrCancelButtons(QDialog *dialog);

} // namespace Tovrel
