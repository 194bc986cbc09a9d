#pragma once

#include "core/Error.h"

#include <QString>

namespace Tovrel {

struct SqlFailure;

// The problem of a store that cannot be kept, of kind File: the store's
// path and the reason. No marks are kept until the program starts again.
Error UnavailableProblem(const QString &path, const QString &reason);
// The problem of a store that cannot be written for now, of kind File:
// what is read meanwhile is kept in memory.
Error WaitingProblem(const QString &path, const QString &reason);
// The problem of a damaged store that was moved aside to movedTo and begun
// anew, of kind Damaged.
Error MovedAsideProblem(const QString &path, const QString &reason, const QString &movedTo);
// Why SQLite refused, in the user's words where they can be found.
QString ReasonOf(const SqlFailure &failure);

} // namespace Tovrel
