// Fetching a feed alone: the program's fetch against curl's command-line
// tool on the same address; and the server's side of a load as the window
// loads a feed, parsed as it arrives, against its side of curl's fetch.

#include "bench/CurlFloor.h"
#include "bench/Figures.h"
#include "bench/Report.h"
#include "core/HttpFetch.h"
#include "xml/XmlParse.h"

#include <stdexcept>

namespace Tovrel {

namespace {

// The largest generated feed, some 65 MB: near the largest body accepted.
constexpr int kLargestFeedEntries = 100'000;

// Takes a body and keeps nothing of it but its length.
class CountingSink : public BodySink {
public:
    qint64 bytes = 0;

    void begin(const QByteArray &) override { bytes = 0; }
    void take(QByteArrayView piece) override { bytes += piece.size(); }
    void end() override {}
};

double FetchWithProgram(const QString &address, qsizetype expectedBytes)
{
    CountingSink sink;
    QElapsedTimer timer;
    timer.start();
    HttpGet(address, FetchPolicy{std::chrono::minutes(2)}, sink);
    const double elapsed = MillisecondsSince(timer);
    if (sink.bytes != expectedBytes)
        throw std::runtime_error("the program's fetch missed bytes");
    return elapsed;
}

// The server's time sending the feed to the program loading it as the
// window does: the body parsed as it arrives, the parse as slow as it is.
double ServerTimeToProgram(FeedServer &server)
{
    {
        DocumentParser parser(server.feedAddress());
        HttpGet(server.feedAddress(), FetchPolicy{std::chrono::minutes(2)}, parser);
        if (!parser.documentElement())
            throw std::runtime_error("the program's load gave no document");
    }
    return server.lastSendMs();
}

double ServerTimeToCurl(FeedServer &server)
{
    FetchWithCurl(server.feedAddress());
    return server.lastSendMs();
}

void MeasureServerSide(Bench &bench)
{
    const QByteArray loadBefore = LoadAverage();
    Report::Table table("The server's side of a load: its time sending the feed to the program, in turns with curl",
                        {"entries", "feed MB", "to ours ms", "to curl ms", "ours/curl", "goal"});
    for (const int entries : bench.options().sizes) {
        const GeneratedFeed &feed = bench.feed(entries);
        FeedServer server(feed.file);
        const Turns turns = InTurns(
            bench.options().repetitions, [&] { return ServerTimeToProgram(server); },
            [&] { return ServerTimeToCurl(server); });
        table.row({std::to_string(entries), Report::Number(double(feed.bytes.size()) / 1e6, 1),
                   Report::Spread(turns.ours, 1), Report::Spread(turns.other, 1), Report::Spread(turns.ratios, 2),
                   entries >= kLargestFeedEntries ? Report::Goal(Median(turns.ratios), 2) : ""});
    }
    table.print({
        "The time the server process takes to send the whole reply: from writing its first byte to the socket to",
        "  the system taking its last (what the client has not read by then waits in the system's buffers, some",
        "  megabytes). A client that reads slowly holds the server that long.",
        "to ours: the program loads the feed as the window does (HttpGet into DocumentParser, the body parsed as",
        "  it arrives, on a thread of its own): it reads the socket while the parse works through what came,",
        "  up to the queue's mark (BodyWorker::kQueueBytes). to curl: `curl -s -o /dev/null`, as above.",
        "Goal, for a feed near the largest accepted: at most twice curl's. A smaller feed fits the system's",
        "  buffers, and its time is the system's alone.",
        LoadCaveat(loadBefore),
    });
}

} // namespace

void MeasureFetch(Bench &bench)
{
    Report::Table table("Fetching a feed alone: the program's fetch in turns with curl",
                        {"entries", "feed MB", "ours ms", "curl ms", "ours/curl", "goal"});
    for (const int entries : bench.options().sizes) {
        const GeneratedFeed &feed = bench.feed(entries);
        const FeedServer server(feed.file);
        const Turns turns = InTurns(
            bench.options().repetitions, [&] { return FetchWithProgram(server.feedAddress(), feed.bytes.size()); },
            [&] { return FetchWithCurl(server.feedAddress()); });
        table.row({std::to_string(entries), Report::Number(double(feed.bytes.size()) / 1e6, 1),
                   Report::Spread(turns.ours, 1), Report::Spread(turns.other, 1), Report::Spread(turns.ratios, 2),
                   Report::Goal(Median(turns.ratios), 1.2)});
    }
    table.print({
        "ours: HttpGet, the program's fetch (libcurl's multi interface on the Qt event loop), of the feed",
        "  from a server process on 127.0.0.1, the body counted and thrown away as it arrives (on the body's",
        "  own thread); in the benchmark's own process, from the call to its return.",
        "curl: `curl -s -o /dev/null` on the same address, its own time_total (the transfer, not the start",
        "  of its process). The two take turns, the first turn a warm-up; a ratio is taken per turn.",
    });
    MeasureServerSide(bench);
}

} // namespace Tovrel
