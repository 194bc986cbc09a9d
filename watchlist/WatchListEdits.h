#pragma once

#include "feed/SharedState.h"
#include "xml/XmlDocument.h"

namespace Tovrel {

// Changes to the entry behind line row of the watch view (child row of the
// root), each saved at once. A save that fails puts the list back as it was,
// so that the view, the document and the file still agree, and raises its
// error.

// The entry's display name.
QString WatchEntryName(const XmlDocument &XMLDocument2, int row);
// Removes the entry. The shared state's watchNode no longer refers to it.
void RemoveWatchEntry(XmlDocument &XMLDocument2, SharedState &state, int row);
// Names the entry name, without its leading and trailing blanks. False,
// changing nothing, when that leaves no name.
bool RenameWatchEntry(XmlDocument &XMLDocument2, int row, const QString &name);

} // namespace Tovrel
