#pragma once

#include "xml/XmlNode.h"

#include <QUrl>

namespace Tovrel {

// A feed fetched by address, in whichever format it is written (RSS 2.0 or
// 0.9x, RSS 1.0, Atom 1.0 or 0.3), as the one shape the entry list reads:
//
//   <rss version="2.0"><channel><title/><link/>
//     <item><title/><link/><description/><pubDate/><guid/></item>...
//   </channel></rss>
//
// Each item's title is plain text (an entry without one shows the first 40
// characters of its body's text, or its link); its description is the
// body as HTML (the full content before a summary, text escaped as text),
// with relative links in it resolved; its link is the page of the entry,
// resolved against xml:base and address; its pubDate the date as the feed
// writes it; its guid the entry's own id, else its link (left out when
// there is neither). Every step reads each node a bounded number of times.
//
// A root that is none of these formats is an Error of kind Content that
// names what the address gave instead.
XmlNode AsListedFeed(const XmlNode &root, const QUrl &address);

} // namespace Tovrel
