// Listing a feed with the real window, in turns with the least work that
// lists the same bytes: fetching them with curl, and reading them with
// libxml2's streaming reader.

#include "bench/CurlFloor.h"
#include "bench/Figures.h"
#include "bench/Report.h"

#include <algorithm>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tovrel {

namespace {

// The floor: libxml2's streaming xmlTextReader over the bytes, copying the
// title, link, description and pubDate of every item into strings of its
// own, as a listing must; no tree. Returns the number of items.
int ListWithReader(const QByteArray &bytes)
{
    const xmlTextReaderPtr reader = xmlReaderForMemory(bytes.constData(), int(bytes.size()), "feed.xml", nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!reader)
        throw std::runtime_error("the reader floor could not start");
    std::string fields[4];
    std::vector<std::string> titles;
    int status = 0;
    while ((status = xmlTextReaderRead(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
            continue;
        const char *name = reinterpret_cast<const char *>(xmlTextReaderConstLocalName(reader));
        if (xmlTextReaderDepth(reader) == 2 && std::strcmp(name, "item") == 0) {
            titles.emplace_back();
            continue;
        }
        static const char *const kFields[] = {"title", "link", "description", "pubDate"};
        const auto field = std::find_if(std::begin(kFields), std::end(kFields),
                                        [name](const char *known) { return std::strcmp(name, known) == 0; });
        if (xmlTextReaderDepth(reader) != 3 || titles.empty() || field == std::end(kFields))
            continue;
        xmlChar *text = xmlTextReaderReadString(reader);
        std::string &kept = fields[field - std::begin(kFields)];
        kept.assign(text ? reinterpret_cast<const char *>(text) : "");
        xmlFree(text);
        if (field == std::begin(kFields))
            titles.back() = kept;
    }
    xmlFreeTextReader(reader);
    if (status != 0)
        throw std::runtime_error("the reader floor could not parse the feed");
    return int(titles.size());
}

// libxml2's own tree of the same bytes, made and freed: the least a
// listing that keeps its document as a tree can cost, for comparison.
double MakeTree(const QByteArray &bytes)
{
    QElapsedTimer timer;
    timer.start();
    const xmlDocPtr document =
        xmlReadMemory(bytes.constData(), int(bytes.size()), "feed.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (!document)
        throw std::runtime_error("libxml2 could not make a tree of the feed");
    xmlFreeDoc(document);
    return MillisecondsSince(timer);
}

double TimedReader(const QByteArray &bytes, int entries)
{
    QElapsedTimer timer;
    timer.start();
    if (ListWithReader(bytes) != entries)
        throw std::runtime_error("the reader floor missed entries");
    return MillisecondsSince(timer);
}

} // namespace

void MeasureListing(Bench &bench)
{
    Report::Table table("Listing a feed: the window's listing in turns with the floor, curl and xmlTextReader",
                        {"entries", "feed MB", "ours ms", "floor ms", "ours/floor", "goal", "tree/reader"});
    for (const int entries : bench.options().sizes) {
        const GeneratedFeed &feed = bench.feed(entries);
        const FeedServer server(feed.file);
        WindowProcess window(server.host(), entries, WindowProcess::Engine::On);
        const Turns turns = InTurns(
            bench.options().repetitions, [&] { return NumbersIn(window.ask("list"), "listed").front(); },
            [&] { return FetchWithCurl(server.feedAddress()) + TimedReader(feed.bytes, entries); });
        window.finish();
        const Turns tree = InTurns(
            bench.options().repetitions, [&] { return MakeTree(feed.bytes); },
            [&] { return TimedReader(feed.bytes, entries); });
        // The goal is set at 10 000 entries and more.
        table.row({std::to_string(entries), Report::Number(double(feed.bytes.size()) / 1e6, 1),
                   Report::Spread(turns.ours, 1), Report::Spread(turns.other, 1), Report::Spread(turns.ratios, 2),
                   entries >= 10000 ? Report::Goal(Median(turns.ratios), 1.5) : "", Report::Spread(tree.ratios, 2)});
    }
    table.print({
        "ours: the real window's listDefaultFeed() in its own process, the browser engine running: the feed",
        "  fetched from a server process on 127.0.0.1 (which serves it from memory) and parsed as it arrives,",
        "  the blog record, the caption and the entry list ListBox1 filled. Timed inside the window process.",
        "floor: curl's fetch of the same address (its own time_total), plus libxml2's xmlTextReader over the",
        "  same bytes in the benchmark's memory, copying each item's title, link, description and pubDate",
        "  into strings of its own; no tree.",
        "The two take turns, the first turn a warm-up; ours/floor is the ratio within each turn.",
        "tree/reader: libxml2's own tree of the same bytes in memory (xmlReadMemory, then xmlFreeDoc), no",
        "  fetch, no window, in turns with the reader alone once the window is gone: what keeping the",
        "  document as libxml2's tree would cost before the program does anything of its own.",
    });
}

} // namespace Tovrel
