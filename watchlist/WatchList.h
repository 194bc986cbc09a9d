#pragma once

#include "core/LinesRead.h"
#include "feed/SharedState.h"
#include "watchlist/WatchEntries.h"
#include "xml/XmlDocument.h"

namespace Tovrel {

// The watch list lives in this file of the working directory: a root of any
// name whose every child is one watched user, written as
// <qq><Name>display name</Name><num>QQ number</num></qq>, or one feed
// followed by its address, <feed><Name>display name</Name><url>address</url>
// </feed> (WatchEntries).
inline const QString kWatchListFile = QStringLiteral("list.xml");

// The root of the watch list; an error saying so when start-up could not
// read the list, since nothing can be looked up, changed or written then.
XmlNode WatchRoot(const XmlDocument &XMLDocument2);

// The watch list's entries, and the watch view's lines: one for each entry,
// in order, until an entry whose line cannot be read; the walk's cursor
// (watchNode) rests there, or past the last entry.
struct WatchListRead {
    QList<WatchEntry> entries;
    LinesRead view;
};

// Opens the watch list and reads it.
WatchListRead OpenWatchList(XmlDocument &XMLDocument2, SharedState &state);
WatchListRead ReadWatchList(const XmlDocument &XMLDocument2, SharedState &state);
LinesRead WatchViewLines(const XmlDocument &XMLDocument2, SharedState &state);
// Whether an entry's number equals number exactly.
bool WatchListHas(const XmlDocument &XMLDocument2, SharedState &state, const QString &number);
// Appends an entry and saves the watch list; a failed save takes the entry
// out again.
void AddWatchEntry(XmlDocument &XMLDocument2, SharedState &state, const QString &name, const QString &number);
// Appends an entry, unsaved.
XmlNode AppendWatchEntry(XmlDocument &XMLDocument2, const QString &name, const QString &number);

// Whether a feed line follows the address, once both are normalised
// (NormalizedFeedAddress).
bool WatchListHasFeed(const XmlDocument &XMLDocument2, const QString &address);
// Appends a feed line and saves the watch list; a failed save takes the line
// out again.
void AddFeedEntry(XmlDocument &XMLDocument2, const QString &name, const QString &address);
// Appends a feed line, unsaved.
XmlNode AppendFeedEntry(XmlDocument &XMLDocument2, const QString &name, const QString &address);

} // namespace Tovrel
