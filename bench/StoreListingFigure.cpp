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

// How long after a listing its marks came.
double MarksFollowed(WindowProcess &window)
{
    return NumbersIn(window.ask("marks"), "marks").front();
}

} // namespace

void MeasureStoreListing(Bench &bench)
{
    const QByteArray loadBefore = LoadAverage();
    const int repetitions = bench.options().repetitions;
    Report::Table table("Listing with the read-state store and without: the window's listing, ms",
                        {"entries", "listing", "with the store", "without", "with/without", "goal"});
    for (const int entries : bench.options().sizes) {
        const FeedServer server(bench.feed(entries).file);
        // A watched user for each listing of a fresh feed, the warm-up's too.
        const WatchFolder kept(repetitions + 1);
        const WatchFolder none(repetitions + 1);
        WindowProcess withStore(server.host(), entries, WindowProcess::Engine::Off, kept.path(), kept.storePath());
        WindowProcess without(server.host(), entries, WindowProcess::Engine::Off, none.path());
        std::vector<double> steadyMarks, freshMarks;
        const auto withMarks = [&](std::vector<double> &marks, double listed) {
            marks.push_back(MarksFollowed(withStore));
            return listed;
        };
        const Turns steady = InTurns(
            repetitions, [&] { return withMarks(steadyMarks, Listed(withStore)); }, [&] { return Listed(without); });
        int nextWith = 0;
        int nextWithout = 0;
        const Turns fresh = InTurns(
            repetitions, [&] { return withMarks(freshMarks, OpenedNext(withStore, nextWith)); },
            [&] { return OpenedNext(without, nextWithout); });
        // The warm-up turn's marks are not counted, as its listing is not.
        steadyMarks.erase(steadyMarks.begin());
        freshMarks.erase(freshMarks.begin());
        withStore.finish();
        without.finish();
        // The goals are set for a listing of 100 000 entries.
        const auto goal = [entries](const Turns &turns) {
            return entries >= 100000 ? Report::Goal(Median(turns.ratios), 1.1) : "";
        };
        const auto marksGoal = [entries](const std::vector<double> &marks) {
            return entries >= 100000 ? Report::Goal(Median(marks), 100, " ms") : "";
        };
        table.row({std::to_string(entries), "again, every entry recorded", Report::Spread(steady.ours, 1),
                   Report::Spread(steady.other, 1), Report::Spread(steady.ratios, 2), goal(steady)});
        table.row(
            {"", "  its marks after the list (ms)", Report::Spread(steadyMarks, 1), "", "", marksGoal(steadyMarks)});
        table.row({"", "a fresh feed, recorded the first time", Report::Spread(fresh.ours, 1),
                   Report::Spread(fresh.other, 1), Report::Spread(fresh.ratios, 2), goal(fresh)});
        table.row(
            {"", "  its marks after the list (ms)", Report::Spread(freshMarks, 1), "", "", marksGoal(freshMarks)});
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
        "its marks after the list: a long listing is drawn first, its lines plain, and its marks drawn once",
        "  the store has read and written it on the archive's thread; from the listing's end to the marks.",
        "Timed inside each window process. The two windows take turns, the first turn a warm-up; a ratio is",
        "taken per turn. Goals: the store adds at most 10 % to a listing of 100 000 entries, and its marks",
        "follow it within 100 ms.",
        LoadCaveat(loadBefore),
    });
}

} // namespace Tovrel
