// Bytes fetched by address, read both ways the program reads them:
// searched, as a page, for the feeds it names as the bytes arrive cut where
// the input says (InputPieces); parsed, as a feed, read into the listed
// shape and listed.
// Whatever the bytes, the search finds at most its 64 feeds, each at an
// absolute address; a document is either refused with an Error that says
// something, or becomes an "rss" document that the entry list reads to the
// end without an error, every field plain text. Anything else the
// sanitizers or libFuzzer catch is a fault, work that grows with the square
// of the input included.

#include "InputPieces.h"
#include "core/Error.h"
#include "feed/FeedEntries.h"
#include "feed/FeedLinkFinder.h"
#include "feed/ListedFeed.h"
#include "xml/XmlParse.h"

#include <cstdint>
#include <cstdio>

using namespace Tovrel;

namespace {

const QUrl kAddress(QStringLiteral("https://example.com/blog/feed/"));

[[noreturn]] void Fault(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

void Search(const InputPieces &input)
{
    FeedLinkFinder finder(kAddress);
    finder.begin({});
    for (const QByteArrayView piece : input.pieces())
        finder.take(piece);
    finder.end();
    if (finder.links().size() > 64)
        Fault("the search found more than its 64 feeds");
    for (const FeedLink &link : finder.links()) {
        if (!link.url.isValid() || link.url.isRelative())
            Fault("a feed found is at no absolute address");
    }
}

void List(const QByteArray &body)
{
    XmlNode listed;
    try {
        listed = AsListedFeed(ParseXml(body, QStringLiteral("fuzz.xml")), kAddress);
    } catch (const Error &error) {
        if (error.message().isEmpty())
            Fault("the error box would be blank");
        return;
    }
    const FeedEntries entries = ReadFeedEntries(listed);
    if (entries.root != FeedEntries::Root::Rss || entries.failure)
        Fault("the listed document does not list to its end");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const InputPieces input(data, size);
    Search(input);
    List(input.body().toByteArray());
    return 0;
}
