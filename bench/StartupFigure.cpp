// Start-up on the display: from the start of the process to the window on
// screen, against the same window without its browser engine.

#include "bench/Figures.h"
#include "bench/Report.h"

#include <cmath>
#include <stdexcept>

namespace Tovrel {

namespace {

// A site's feed carries its latest entries, a few dozen at most.
constexpr int kEntries = 20;
constexpr std::chrono::milliseconds kFeedDelay{2000};

struct Started {
    double shown = 0;
    double home = NAN; // NAN without the engine
};

// Times a fresh tovrel_bench_startup from just before its process starts to
// its line saying the window is on screen and, with the engine, to its line
// saying the home page has loaded.
Started timedStart(const QString &host, int entries, bool engine)
{
    QElapsedTimer timer;
    timer.start();
    ChildProcess child(
        BenchProgram(QStringLiteral("tovrel_bench_startup")),
        {host, QString::number(entries), engine ? QStringLiteral("engine") : QStringLiteral("no-engine")});
    Started started;
    const QByteArray shown = child.readLine(60000);
    started.shown = MillisecondsSince(timer);
    if (shown != "shown " + QByteArray::number(entries))
        throw std::runtime_error("the start-up program answered " + shown.toStdString());
    if (engine) {
        const QByteArray home = child.readLine(60000);
        started.home = MillisecondsSince(timer);
        if (home != "home ok")
            throw std::runtime_error("the start-up program answered " + home.toStdString());
    }
    child.finish();
    return started;
}

} // namespace

void MeasureStartup(Bench &bench)
{
    const QString feedFile = bench.feed(kEntries).file;
    const FeedServer server(feedFile);
    const FeedServer slowServer(feedFile, kFeedDelay);
    const auto start = [&](int which) {
        return which == 0 ? timedStart(server.host(), kEntries, true)
            : which == 1  ? timedStart(server.host(), kEntries, false)
                          : timedStart(slowServer.host(), kEntries, true);
    };
    std::vector<double> ours, widgets, slow, oursHome, slowHome, oursOverWidgets, slowOverDelayed;
    const auto delay = double(kFeedDelay.count());
    // A warm-up round, then each round starting with another program, so
    // that none always follows the same one.
    for (int round = -1; round < bench.options().rounds; ++round) {
        Started started[3];
        for (int turn = 0; turn < 3; ++turn)
            started[(round + 3 + turn) % 3] = start((round + 3 + turn) % 3);
        if (started[2].shown < delay)
            throw std::runtime_error("the window with the slow feed was shown before the feed could answer");
        if (round < 0)
            continue;
        ours.push_back(started[0].shown);
        widgets.push_back(started[1].shown);
        slow.push_back(started[2].shown);
        oursHome.push_back(started[0].home);
        slowHome.push_back(started[2].home);
        oursOverWidgets.push_back(started[0].shown / started[1].shown);
        slowOverDelayed.push_back(started[2].shown / (delay + started[1].shown));
    }

    Report::Table shown("Start-up on the display: from the process's start to the window on screen, ms",
                        {"program", "shown", "home page loaded"});
    shown.row({"ours (" + std::to_string(kEntries) + " entries listed)", Report::Spread(ours, 0),
               Report::Spread(oursHome, 0)});
    shown.row({"(a) the same window, its browser engine never loaded", Report::Spread(widgets, 0), ""});
    shown.row({"ours, the feed answering after " + std::to_string(kFeedDelay.count()) + " ms", Report::Spread(slow, 0),
               Report::Spread(slowHome, 0)});
    shown.print({});
    Report::Table ratios("", {"ratio", "per round", "goal"});
    ratios.row({"ours / (a)", Report::Spread(oursOverWidgets, 2), Report::Goal(Median(oursOverWidgets), 1.5)});
    ratios.row({"ours with the slow feed / (delay + (a))", Report::Spread(slowOverDelayed, 2),
                Report::Goal(Median(slowOverDelayed), 1.1)});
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
        "The programs take turns, each round starting with the next; a ratio is taken within a round.",
    });
}

} // namespace Tovrel
