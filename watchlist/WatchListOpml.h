#pragma once

#include "xml/XmlDocument.h"

#include <QByteArray>
#include <QDateTime>

namespace Tovrel {

// The watch list as an OPML 2.0 document in UTF-8, which other feed readers
// import: one outline of type "rss" per watched user or feed, in list order,
// named by the entry's Name and pointing at the user's feed on
// FeedServiceHost, or at the feed's address. Entries without a number or an
// address have no feed and are left out.
QByteArray WatchListOpml(const XmlDocument &XMLDocument2, const QString &FeedServiceHost, const QDateTime &created);
// Writes WatchListOpml, made now, to the file, atomically.
void ExportWatchList(const XmlDocument &XMLDocument2, const QString &FeedServiceHost, const QString &fileName);

} // namespace Tovrel
