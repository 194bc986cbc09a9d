// The window's memory after its first listing and after listing again,
// read from outside its process, beside the same window listing a feed of
// one entry.

#include "bench/Figures.h"
#include "bench/ProcessMemory.h"
#include "bench/Report.h"

namespace Tovrel {

namespace {

constexpr int kWindows = 3;

double Mib(qint64 kib)
{
    return double(kib) / 1024;
}

// The peak of a window that lists a feed of a single entry: what a window
// takes before any feed of size.
double BaselinePeakMib(Bench &bench)
{
    const FeedServer server(bench.feed(1).file);
    WindowProcess window(server.host(), 1, WindowProcess::Engine::Off);
    const ResidentMemory listed = ResidentMemoryOf(window.processId());
    window.finish();
    return Mib(listed.peakKiB);
}

} // namespace

void MeasureMemory(Bench &bench)
{
    Report::Table table("The window's memory (MiB): once it has listed, and after listing twice more",
                        {"entries", "peak listed", "added/feed", "", "peak re-listed", "ratio", "", "RSS listed",
                         "RSS re-listed", "ratio", ""});
    for (const int entries : bench.options().sizes) {
        const GeneratedFeed &feed = bench.feed(entries);
        const FeedServer server(feed.file);
        const double feedMib = double(feed.bytes.size()) / (1024 * 1024);
        std::vector<double> peakListed, added, peakRelisted, peakRatios, rssListed, rssRelisted, rssRatios;
        for (int run = 0; run < kWindows; ++run) {
            const double baseline = BaselinePeakMib(bench);
            WindowProcess window(server.host(), entries, WindowProcess::Engine::Off);
            const ResidentMemory listed = ResidentMemoryOf(window.processId());
            for (int again = 0; again < 2; ++again)
                NumbersIn(window.ask("list"), "listed");
            const ResidentMemory relisted = ResidentMemoryOf(window.processId());
            window.finish();
            peakListed.push_back(Mib(listed.peakKiB));
            added.push_back((Mib(listed.peakKiB) - baseline) / feedMib);
            peakRelisted.push_back(Mib(relisted.peakKiB));
            peakRatios.push_back(double(relisted.peakKiB) / double(listed.peakKiB));
            rssListed.push_back(Mib(listed.residentKiB));
            rssRelisted.push_back(Mib(relisted.residentKiB));
            rssRatios.push_back(double(relisted.residentKiB) / double(listed.residentKiB));
        }
        // The goals are set for the largest feed, 100 000 entries.
        const bool goal = entries >= 100000;
        table.row({std::to_string(entries), Report::Spread(peakListed, 0), Report::Spread(added, 2),
                   goal ? Report::Goal(Median(added), 2) : "", Report::Spread(peakRelisted, 0),
                   Report::Spread(peakRatios, 2), goal ? Report::Goal(Median(peakRatios), 1.3) : "",
                   Report::Spread(rssListed, 0), Report::Spread(rssRelisted, 0), Report::Spread(rssRatios, 2),
                   goal ? Report::Goal(Median(rssRatios), 1.1) : ""});
    }
    table.print({
        "Each run a fresh window process, its browser engine not loaded: created (which lists the default",
        "feed) and shown; then listDefaultFeed() twice more. The benchmark reads the window process's",
        "VmHWM (peak) and VmRSS (resident) from /proc/<pid>/status once it has listed and after the two",
        "listings more; a ratio is the later figure over the earlier, per window. added/feed: the peak",
        "listed less that of a window of the same kind that lists a feed of one entry, measured just",
        "before it, over the feed's size.",
    });
}

} // namespace Tovrel
