#pragma once

#include "core/Error.h"

namespace Tovrel {

// The error for a file that cannot be read or written: the file's path and
// the reason the system gave.
Error FileError(const QString &path, const QString &reason);

} // namespace Tovrel
