// Fetching a feed alone: the program's fetch against curl's command-line
// tool on the same address.

#include "bench/CurlFloor.h"
#include "bench/Figures.h"
#include "bench/Report.h"
#include "core/HttpFetch.h"

#include <stdexcept>

namespace Tovrel {

namespace {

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
        "  from a server process on 127.0.0.1, the body counted and thrown away as it arrives; in the",
        "  benchmark's own process, from the call to its return.",
        "curl: `curl -s -o /dev/null` on the same address, its own time_total (the transfer, not the start",
        "  of its process). The two take turns, the first turn a warm-up; a ratio is taken per turn.",
    });
}

} // namespace Tovrel
