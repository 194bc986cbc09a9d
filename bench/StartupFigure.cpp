// Start-up on the display: from the start of the process to the window on
// screen, against a plain window of the same controls and against the same
// window without its browser engine; how often each start maps and
// withdraws its windows, and whether the program is ever off the screen
// between its first window and the main window.

#include "bench/Figures.h"
#include "bench/Report.h"
#include "bench/TimedStart.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cmath>
#include <stdexcept>

namespace Tovrel {

namespace {

// A site's feed carries its latest entries, a few dozen at most.
constexpr int kEntries = 20;
constexpr std::chrono::milliseconds kFeedDelay{2000};
// A default feed of this many entries takes seconds to fetch and list.
constexpr int kLargeFeedEntries = 100000;

// The programs that take turns, in the order of the table.
enum Program { Ours, NoEngine, Plain, Slow, Large, ScreenReader, kPrograms };

// Whether the desktop's accessibility bus is there to tell screen readers
// of the program's windows (scripts/bench starts one where it can).
bool AccessibilityBus()
{
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.a11y.Bus"));
}

} // namespace

void MeasureStartup(Bench &bench)
{
    const QString feedFile = bench.feed(kEntries).file;
    const FeedServer server(feedFile);
    const FeedServer slowServer(feedFile, kFeedDelay);
    const FeedServer largeServer(bench.feed(kLargeFeedEntries).file);
    MapWatcher watcher;
    const StartUp programs[kPrograms] = {
        {server.host(), kEntries, true},
        {server.host(), kEntries, false},
        {.host = {}, .entries = kEntries, .plainWindow = true},
        {slowServer.host(), kEntries, true},
        {largeServer.host(), kLargeFeedEntries, true},
        {.host = server.host(), .entries = kEntries, .engine = true, .screenReader = true},
    };
    const char *const names[kPrograms] = {
        "ours (20 entries listed)",
        "(a) the same window, its browser engine never loaded",
        "(b) a plain window of the same controls",
        "ours, the feed answering after 2000 ms",
        "ours, a feed of 100 000 entries",
        "ours, a screen reader listening",
    };
    // Without an accessibility bus no screen reader could listen.
    const bool accessibility = AccessibilityBus();
    const int taking = accessibility ? kPrograms : ScreenReader;
    std::vector<Started> starts[kPrograms]; // the warm-up round's too
    std::vector<double> firstMapOverPlain, firstMapOverNoEngine, shownOverNoEngine, slowOverDelayed;
    std::vector<double> readerFirstMapOverPlain, readerOverOurs, readerHomeOverOurs;
    const auto delay = double(kFeedDelay.count());
    // A warm-up round, then each round starting with another program, so
    // that none always follows the same one.
    for (int round = -1; round < bench.options().rounds; ++round) {
        Started started[kPrograms];
        for (int turn = 0; turn < taking; ++turn) {
            const int which = (round + taking + turn) % taking;
            started[which] = TimedStart(programs[which], watcher);
            starts[which].push_back(started[which]);
        }
        if (started[Slow].shown < delay)
            throw std::runtime_error("the window with the slow feed was shown before the feed could answer");
        if (round < 0)
            continue;
        firstMapOverPlain.push_back(started[Ours].maps.firstMapMs / started[Plain].maps.firstMapMs);
        firstMapOverNoEngine.push_back(started[Ours].maps.firstMapMs / started[NoEngine].maps.firstMapMs);
        shownOverNoEngine.push_back(started[Ours].shown / started[NoEngine].shown);
        slowOverDelayed.push_back(started[Slow].shown / (delay + started[NoEngine].shown));
        if (accessibility) {
            readerFirstMapOverPlain.push_back(started[ScreenReader].maps.firstMapMs / started[Plain].maps.firstMapMs);
            readerOverOurs.push_back(started[ScreenReader].maps.firstMapMs / started[Ours].maps.firstMapMs);
            readerHomeOverOurs.push_back(started[ScreenReader].home / started[Ours].home);
        }
    }

    Report::Table shown("Start-up on the display: from the process's start to the window on screen, ms",
                        {"program", "first map", "shown", "home page loaded", "unseen", "windows", "maps", "unmaps"});
    // No window mapped twice (a flash), the window on screen at the end
    // never withdrawn meanwhile, and the program never off the screen
    // after its first window.
    bool steady = true;
    double unseenMost = 0;
    for (int which = 0; which < taking; ++which) {
        std::vector<double> firstMap, shownAt, home, unseen, windows, maps, unmaps;
        for (const Started &started : starts[which]) {
            firstMap.push_back(started.maps.firstMapMs);
            shownAt.push_back(started.shown);
            home.push_back(started.home);
            unseen.push_back(started.maps.unseenMs);
            windows.push_back(started.maps.windows);
            maps.push_back(started.maps.maps);
            unmaps.push_back(started.maps.unmaps);
            steady = steady && started.maps.maps == started.maps.windows && started.maps.unmaps < started.maps.windows;
            unseenMost = std::max(unseenMost, started.maps.unseenMs);
        }
        // The warm-up round counts for the maps, not for the times.
        const auto timed = [](std::vector<double> values) { return std::vector(values.begin() + 1, values.end()); };
        shown.row({names[which], Report::Spread(timed(firstMap), 0), Report::Spread(timed(shownAt), 0),
                   programs[which].engine ? Report::Spread(timed(home), 0) : "", Report::Spread(unseen, 0),
                   Report::Spread(windows, 0), Report::Spread(maps, 0), Report::Spread(unmaps, 0)});
    }
    shown.print({"unseen, windows, maps, unmaps: of the program's top-level windows, over every start (the warm-up",
                 "round's too, " + std::to_string(starts[Ours].size())
                     + " of each program), from the process's start to its last line."});
    Report::Table ratios("", {"ratio", "per round", "goal"});
    ratios.row(
        {"ours / (b), first map", Report::Spread(firstMapOverPlain, 2), Report::Goal(Median(firstMapOverPlain), 1.5)});
    ratios.row({"ours / (a), first map", Report::Spread(firstMapOverNoEngine, 2),
                Report::Goal(Median(firstMapOverNoEngine), 1.5)});
    ratios.row(
        {"ours / (a), shown", Report::Spread(shownOverNoEngine, 2), Report::Goal(Median(shownOverNoEngine), 1.5)});
    ratios.row({"ours with the slow feed / (delay + (a)), shown", Report::Spread(slowOverDelayed, 2),
                Report::Goal(Median(slowOverDelayed), 1.1)});
    if (accessibility) {
        ratios.row({"ours, a screen reader listening / (b), first map", Report::Spread(readerFirstMapOverPlain, 2),
                    Report::Goal(Median(readerFirstMapOverPlain), 1.5)});
        ratios.row({"ours, a screen reader listening / ours, first map", Report::Spread(readerOverOurs, 2),
                    "for information"});
        ratios.row({"ours, a screen reader listening / ours, home page loaded", Report::Spread(readerHomeOverOurs, 2),
                    "for information"});
    } else {
        ratios.row({"ours, a screen reader listening", "", "not measured: no accessibility bus (at-spi2-core)"});
    }
    ratios.row({"windows mapped twice, or the last one withdrawn", "",
                steady ? "goal none in any start: met" : "goal none in any start: MISSED"});
    ratios.row(
        {"unseen, the longest of any start, ms", Report::Number(unseenMost, 0), Report::Goal(unseenMost, 0, " ms")});
    ratios.print({
        "Each program is a fresh process on the display, started by the benchmark, which times from just",
        "before it starts the process to the program's line saying its window is on screen: exposed, and",
        "its first frame drawn and sent (the line is queued from the window's first paint event).",
        "ours: what the program entry does (application set-up, single-instance claim, TForm1 created,",
        "  which lists the default feed, shown, the browser engine started once drawn), with settings",
        "  pointing at a benchmark server for the default feed and the home page.",
        "(a): the same, but the browser engine is never loaded: the window's widgets alone.",
        "(b): the floor, a plain Qt Widgets window of the same controls at their places, 20 lines in its",
        "  entry list; no OpenGL surface, no browser engine, no fetch, no store, none of the program's",
        "  libraries (tovrel_bench_plain_window).",
        "ours with the slow feed: the default feed answers after the delay; against the delay plus (a).",
        "  The fetch's progress window shows after 800 ms, so two windows are mapped.",
        "ours with a feed of 100 000 entries: its fetch and listing take seconds; its progress window too.",
        "ours, a screen reader listening: Qt tells the desktop's accessibility bus (at-spi2-core) of the",
        "  window, as it does once a screen reader runs (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), and the",
        "  browser engine builds its pages' accessibility trees; the others start with the bus there too.",
        "home page loaded: when the lower view's page has loaded (the engine is ready), for information.",
        "first map: when the X server told the benchmark's own client (MapNotify on the root window) that",
        "  a top-level window of the program's process (_NET_WM_PID) was mapped, timed as it arrived.",
        "unseen: the longest time, after the first map, that none of the process's windows was mapped",
        "  (the progress window withdrawn before the main window came): nothing of the program on screen.",
        "windows, maps, unmaps: those the X server made for top-level windows of the process from its start",
        "  to its last line (shown; with the engine, home page loaded), each line sent after a round trip",
        "  to the X server, the program kept running until they are counted. Menus and tooltips",
        "  (override-redirect) not counted.",
        "The programs take turns, each round starting with the next; a ratio is taken within a round.",
    });
}

} // namespace Tovrel
