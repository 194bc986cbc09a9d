#pragma once

#include "feed/SharedState.h"
#include "xml/XmlDocument.h"

namespace Tovrel {

// Changes to the entry behind line row of the watch view (child row of the
// root), each saved at once. A save that fails puts the list back as it was,
// so that the view, the document and the file still agree, and raises its
// error.

// The entry's display name; an error for a line that is no element (a
// comment or text among the entries), which has none.
QString WatchEntryName(const XmlDocument &XMLDocument2, int row);
// Removes the entry, whatever it is. The shared state's watchNode no longer
// refers to it. Texts the entry stood between become one, as the saved file
// reads back.
void RemoveWatchEntry(XmlDocument &XMLDocument2, SharedState &state, int row);
// Names the entry name, without its leading and trailing blanks. False,
// changing nothing, when that leaves no name; an error, as WatchEntryName,
// for a line that is no element.
bool RenameWatchEntry(XmlDocument &XMLDocument2, int row, const QString &name);

} // namespace Tovrel
