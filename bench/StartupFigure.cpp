// Start-up on the display: from the start of the process to the window on
// screen, against the same window without its browser engine; and how often
// each start maps its window.

#include "bench/Figures.h"
#include "bench/Report.h"
#include "bench/TimedStart.h"

#include <cmath>
#include <stdexcept>

namespace Tovrel {

namespace {

// A site's feed carries its latest entries, a few dozen at most.
constexpr int kEntries = 20;
// The slow server's delay, the least time its start may take and the divisor of its ratio all come
// from this one value, so a change here keeps them in step.
constexpr std::chrono::milliseconds kFeedDelay{2000};

} // namespace

void MeasureStartup(Bench &bench)
{
    // Both servers hand out the same file, so the slow start differs from the first one by the
    // delay alone.
    const QString feedFile = bench.feed(kEntries).file;
    const FeedServer server(feedFile);
    const FeedServer slowServer(feedFile, kFeedDelay);
    MapWatcher watcher;
    // The place in this array is the key to everything below: started, everyStart, firstMaps and
    // names use the same order, 0 for the full program, 1 without the engine, 2 with the slow
    // feed. Reordering one means reordering them all.
    const StartUp programs[] = {
        {server.host(), kEntries, true}, {server.host(), kEntries, false}, {slowServer.host(), kEntries, true}};
    std::vector<double> ours, widgets, slow, oursHome, slowHome, oursOverWidgets, slowOverDelayed;
    std::vector<double> firstMaps[3], firstMapOverWidgets;
    // Holds the warm-up's starts as well, so each list is one longer than the lists of times,
    // which the warm-up never reaches.
    std::vector<Started> everyStart[3];
    const auto delay = double(kFeedDelay.count());
    // A warm-up round, then each round starting with another program, so
    // that none always follows the same one.
    for (int round = -1; round < bench.options().rounds; ++round) {
        Started started[3];
        for (int turn = 0; turn < 3; ++turn) {
            // Adding 3 keeps the index from going negative in the warm-up, where -1 % 3 would be
            // -1. Round -1 runs 2, 0, 1, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
            const int which = (round + 3 + turn) % 3;
            started[which] = TimedStart(programs[which], watcher);
            everyStart[which].push_back(started[which]);
        }
        // The program reports its window as shown only with the feed listed, and it asks for the
        // feed after its process has started, so the delay is a lower bound. A shorter time means
        // the delayed feed was not what was measured, and the whole measurement stops, in the
        // warm-up round too.
        if (started[2].shown < delay)
            throw std::runtime_error("the window with the slow feed was shown before the feed could answer");
        if (round < 0)
            continue;
        ours.push_back(started[0].shown);
        widgets.push_back(started[1].shown);
        slow.push_back(started[2].shown);
        oursHome.push_back(started[0].home);
        slowHome.push_back(started[2].home);
        // Divided within the round, so that a machine slower for a while weighs on both sides. The
        // goals further down judge the median of these ratios, not a ratio of medians.
        oursOverWidgets.push_back(started[0].shown / started[1].shown);
        // The delay is added to the start without the engine, as that much waiting is unavoidable.
        // With 200 ms for that start and 2310 ms for the slow one, the ratio is 2310 / 2200 =
        // 1.05, within the goal of 1.1.
        slowOverDelayed.push_back(started[2].shown / (delay + started[1].shown));
        for (int which = 0; which < 3; ++which)
            firstMaps[which].push_back(started[which].maps.firstMapMs);
        firstMapOverWidgets.push_back(started[0].maps.firstMapMs / started[1].maps.firstMapMs);
    }

    Report::Table shown("Start-up on the display: from the process's start to the window on screen, ms",
                        {"program", "first map", "shown", "home page loaded", "windows", "maps", "unmaps"});
    const char *const names[] = {"ours", "(a) the same window, its browser engine never loaded",
                                 "ours, the feed answering after "};
    // No window mapped twice (a flash), and the window on screen at the
    // end never withdrawn meanwhile.
    bool steady = true;
    for (int which = 0; which < 3; ++which) {
        std::vector<double> windows, maps, unmaps;
        for (const Started &started : everyStart[which]) {
            windows.push_back(started.maps.windows);
            maps.push_back(started.maps.maps);
            unmaps.push_back(started.maps.unmaps);
            // Two windows with two maps and one unmap are steady; a third map or a second unmap is
            // not. A start in which no window was counted fails as well, since 0 unmaps are not
            // fewer than 0 windows. Once false, the flag stays false for all programs.
            steady = steady && started.maps.maps == started.maps.windows && started.maps.unmaps < started.maps.windows;
        }
        std::string name = names[which];
        if (which == 0)
            name += " (" + std::to_string(kEntries) + " entries listed)";
        // The third name ends in "after " and is complete only with the delay put behind it.
        if (which == 2)
            name += std::to_string(kFeedDelay.count()) + " ms";
        // The home page cell stays empty for the program without the engine, which has no page to
        // load. The times leave the warm-up out, while the last three columns include it.
        shown.row({name, Report::Spread(firstMaps[which], 0),
                   Report::Spread(which == 0       ? ours
                                      : which == 1 ? widgets
                                                   : slow,
                                  0),
                   which == 1 ? "" : Report::Spread(which == 0 ? oursHome : slowHome, 0), Report::Spread(windows, 0),
                   Report::Spread(maps, 0), Report::Spread(unmaps, 0)});
    }
    shown.print({"windows, maps, unmaps: of the program's top-level windows, over every start (the warm-up round's",
                 "too, " + std::to_string(everyStart[0].size())
                     + " of each program), from the process's start to its last line."});
    Report::Table ratios("", {"ratio", "per round", "goal"});
    ratios.row({"ours / (a), shown", Report::Spread(oursOverWidgets, 2), Report::Goal(Median(oursOverWidgets), 1.5)});
    ratios.row({"ours / (a), first map", Report::Spread(firstMapOverWidgets, 2),
                Report::Goal(Median(firstMapOverWidgets), 1.5)});
    ratios.row({"ours with the slow feed / (delay + (a)), shown", Report::Spread(slowOverDelayed, 2),
                Report::Goal(Median(slowOverDelayed), 1.1)});
    // A single bad start in any round, the warm-up's included, misses this goal; there is no
    // median to soften it.
    ratios.row({"windows mapped twice, or the last one withdrawn", "",
                steady ? "goal none in any start: met" : "goal none in any start: MISSED"});
    ratios.print({
        "Each program is a fresh process on the display, started by the benchmark, which times from just",
        "before it starts the process to the program's line saying its window is on screen: exposed, and",
        "its first frame drawn and sent (the line is queued from the window's first paint event).",
        "ours: what the program entry does (application set-up, single-instance claim, TForm1 created,",
        "  which lists the default feed, shown, the browser engine started once drawn), with settings",
        "  pointing at a benchmark server for the default feed and the home page.",
        "(a): the same, but the browser engine is never loaded: the window's widgets alone.",
        "ours with the slow feed: the default feed answers after the delay; against the delay plus (a).",
        "home page loaded: when the lower view's page has loaded (the engine is ready), for information.",
        "first map: when the X server told the benchmark's own client (MapNotify on the root window) that",
        "  a top-level window of the program's process (_NET_WM_PID) was mapped, timed as it arrived.",
        "windows, maps, unmaps: those the X server made for top-level windows of the process from its start",
        "  to its last line (shown; with the engine, home page loaded), each line sent after a round trip",
        "  to the X server, the program kept running until they are counted. The slow feed's start shows",
        "  the fetch's progress window, then withdraws it. Menus and tooltips (override-redirect) not counted.",
        "The programs take turns, each round starting with the next; a ratio is taken within a round.",
    });
}

} // namespace Tovrel
