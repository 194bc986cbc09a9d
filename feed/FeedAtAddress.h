#pragma once

#include "core/HttpFetch.h"
#include "feed/FeedLinkFinder.h"
#include "xml/XmlNode.h"

#include <QList>
#include <QString>

namespace Tovrel {

// What an address a user gives holds: a feed, read into the shape the entry
// list reads (AsListedFeed), or a web page and the feeds it names.
struct FeedAtAddress {
    XmlNode feed; // the listed shape's root; null for a page
    QList<FeedLink> links;
};

// Fetches address once, with every limit of a feed's fetch, and reads the
// body as a feed or as a page as its first bytes show. A fetch error, a
// body that is neither, or a feed in no known format is an Error.
FeedAtAddress FetchFeedAtAddress(const QString &address, const FetchPolicy &policy);

} // namespace Tovrel
