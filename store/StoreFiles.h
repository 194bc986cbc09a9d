#pragma once

#include "store/StoreAccess.h"

#include <QDateTime>
#include <QString>

namespace Tovrel {

// Makes the store's folder, if it is not there, as one only the user may
// enter, and its database file, or takes the one there, as one only the
// user may read or write; a folder there already that belongs to another
// user, or that others may write to, is refused; SQLite gives the file's
// log and shared-memory index the file's permissions. A link in the file's
// place is not followed. A file there already that may only be read (a
// disk mounted read-only, a mode that refuses writing) is taken as such;
// what it may be used for is returned. Throws the problem of an
// unavailable store.
StoreAccess PrepareStoreFiles(const QString &path);

// Moves the damaged store at path aside, to "<path>.damaged-YYYYMMDD-HHMMSS"
// in the local time of when, and returns where it went. Throws the problem
// of an unavailable store when it cannot.
QString MoveAside(const QString &path, const QDateTime &when);

} // namespace Tovrel
