#pragma once

#include <QByteArrayView>

namespace Tovrel {

// Whether a body fetched by address is a web page, to search for the feeds
// it names, rather than a document to read as a feed. The body's own first
// element decides (a feed served as text/html is a feed, a page that
// starts <html> is a page whatever it is served as); the Content-Type only
// when its first bytes show none. firstBytes are the body's first bytes as
// far as they have arrived; only the first few KiB are looked at.
bool IsHtmlPage(QByteArrayView contentType, QByteArrayView firstBytes);

} // namespace Tovrel
