// Listing a feed with the read-state store and without: the real window
// keeping its read state in turns with the same window keeping none.

#include "bench/Figures.h"
#include "bench/Report.h"
#include "bench/WatchFolder.h"

namespace Tovrel {

namespace {

// Has the window list its default feed again and takes the first number of the reply as the time.
// The reply must hold at least one number, since front() needs one.
double Listed(WindowProcess &window)
{
    return NumbersIn(window.ask("list"), "listed").front();
}

// Each call lists the next watched user, whose feed the window has never
// listed.
double OpenedNext(WindowProcess &window, int &line)
{
    return NumbersIn(window.ask("open " + QByteArray::number(line++)), "opened").front();
}

} // namespace

void MeasureStoreListing(Bench &bench)
{
    // Read before any window starts, so the caveat under the table reflects the load of the
    // machine and not that of the benchmark.
    const QByteArray loadBefore = LoadAverage();
    const int repetitions = bench.options().repetitions;
    Report::Table table("Listing with the read-state store and without: the window's listing, ms",
                        {"entries", "listing", "with the store", "without", "with/without", "goal"});
    for (const int entries : bench.options().sizes) {
        const FeedServer server(bench.feed(entries).file);
        // A watched user for each listing of a fresh feed, the warm-up's too.
        const WatchFolder kept(repetitions + 1);
        // A folder of its own for each window. Folders and server are declared before the windows,
        // so they are destroyed after them and stay in place while a window may still use them.
        const WatchFolder none(repetitions + 1);
        // The store's path is the one difference between the two windows.
        WindowProcess withStore(server.host(), entries, WindowProcess::Engine::Off, kept.path(), kept.storePath());
        WindowProcess without(server.host(), entries, WindowProcess::Engine::Off, none.path());
        // The window with the store comes first, which makes it the upper half of each ratio. This
        // runs before the fresh feeds, while the store is still small.
        const Turns steady = InTurns(
            repetitions, [&] { return Listed(withStore); }, [&] { return Listed(without); });
        int nextWith = 0;
        int nextWithout = 0;
        const Turns fresh = InTurns(
            repetitions, [&] { return OpenedNext(withStore, nextWith); },
            [&] { return OpenedNext(without, nextWithout); });
        withStore.finish();
        without.finish();
        // The goal is set for a listing of 100 000 entries.
        const auto goal = [entries](const Turns &turns) {
            // Smaller sizes get an empty cell. At 100 000 entries, 108 ms with the store against
            // 100 ms without gives 1.08 and meets the goal.
            return entries >= 100000 ? Report::Goal(Median(turns.ratios), 1.1) : "";
        };
        table.row({std::to_string(entries), "again, every entry recorded", Report::Spread(steady.ours, 1),
                   Report::Spread(steady.other, 1), Report::Spread(steady.ratios, 2), goal(steady)});
        table.row({"", "a fresh feed, recorded the first time", Report::Spread(fresh.ours, 1),
                   Report::Spread(fresh.other, 1), Report::Spread(fresh.ratios, 2), goal(fresh)});
    }
    table.print({
        "with the store: the real window in its own process, its browser engine not loaded, keeping its read",
        "  state in a store of its own in a temporary folder (made at its start, which recorded the default",
        "  feed). without: the same window keeping none (Settings::entryStorePath unset).",
        "again: listDefaultFeed() of the default feed, whose entries the store holds already: the feed fetched",
        "  from a server process on 127.0.0.1 and parsed as it arrives, listed, its entries recorded (none",
        "  new) and drawn bold or not, the watch view's marks refreshed.",
        "a fresh feed: a click on the next watched user's line (ListBox2Click) lists that user's feed, the",
        "  same bytes at an address the store has never seen: every entry recorded for the first time. The",
        "  store grows by one feed each turn.",
        "Timed inside each window process. The two windows take turns, the first turn a warm-up; a ratio is",
        "taken per turn. Goal: the store adds at most 10 % to a listing of 100 000 entries.",
        LoadCaveat(loadBefore),
    });
}

} // namespace Tovrel
