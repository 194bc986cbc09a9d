#pragma once

#include "core/Error.h"

namespace Tovrel {

// The error for a file that cannot be read or written: the file's path and
// the reason.
Error FileError(const QString &path, const QString &reason);

// The reason a system call gave (an errno value), in the user's words.
QString SystemErrorText(int errnum);

} // namespace Tovrel
