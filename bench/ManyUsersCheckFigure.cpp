// The check of a watch list of 10 000 users against a server that answers
// at once: what it costs beyond the parses and recordings it cannot avoid,
// and how late the window's event loop runs meanwhile.

#include "bench/CheckSetup.h"
#include "bench/Figures.h"
#include "bench/Report.h"

#include <QTemporaryDir>
#include <stdexcept>

namespace Tovrel {

namespace {

const CheckedBefore kBefore{.users = 10000, .entries = 20, .usersWithNews = 100, .newEntries = 5};
constexpr double kGoal = 1.5;

} // namespace

void MeasureManyUsersCheck(Bench &bench)
{
    const QByteArray loadBefore = LoadAverage();
    const GeneratedFeed &feed = bench.feed(kBefore.entries);
    FeedServer server(feed.file);
    const WatchFolder folder(kBefore.users);
    const QTemporaryDir work;
    const QString store = work.filePath(QStringLiteral("checked-before.sqlite"));
    const QString parsesStore = work.filePath(QStringLiteral("parses.sqlite"));
    MakeStoreCheckedBefore(store, server.host(), feed.bytes, kBefore);

    std::vector<double> p99Late, maxLate;
    const Turns turns = InTurns(
        bench.options().repetitions,
        [&] {
            WindowProcess window = StartCheckWindow(server, folder, store, kBefore.entries, WindowProcess::Engine::Off);
            const int requestsBefore = server.served().userFeeds;
            const CheckRun run = RunCheck(window, kBefore);
            window.finish();
            if (server.served().userFeeds - requestsBefore != kBefore.users)
                throw std::runtime_error("the check did not fetch every user's feed once");
            p99Late.push_back(run.p99LateMs);
            maxLate.push_back(run.latestLateMs);
            return run.ms;
        },
        [&] { return ParseAndRecord(store, parsesStore, server.host(), feed.bytes, kBefore); });
    // The warm-up turn's lateness is not counted, as its times are not.
    p99Late.erase(p99Late.begin());
    maxLate.erase(maxLate.begin());

    Report::Table table("A check of " + std::to_string(kBefore.users) + " watched users, each feed of "
                            + std::to_string(kBefore.entries) + " entries answered at once",
                        {"figure", "min / median / max", "goal"});
    table.row({"(c) the whole check, ms", Report::Spread(turns.ours, 0), ""});
    table.row({"(p) the parses: the feeds parsed and recorded, no network, ms", Report::Spread(turns.other, 0), ""});
    table.row({"(c) / (p), per turn", Report::Spread(turns.ratios, 2), Report::Goal(Median(turns.ratios), kGoal)});
    table.row({"the event loop's 99th percentile, ms late", Report::Spread(p99Late, 1),
               Report::Goal(Median(p99Late), 16, " ms")});
    table.row({"  its latest firing, ms late", Report::Spread(maxLate, 1), ""});
    table.print({
        "The real window in its own process, its browser engine not loaded, in a folder whose watch list holds",
        "the " + std::to_string(kBefore.users)
            + " users, started with a fresh copy of a store made before that holds every user's",
        "entries, all read, but " + std::to_string(kBefore.newEntries) + " of each of the first "
            + std::to_string(kBefore.usersWithNews) + " users' feeds (one notification, those lines marked).",
        "(c): checkEveryUser() as F5 calls it, timed in the window's process until checking() is false; the",
        "  feed server, a process of its own on 127.0.0.1, answers every request at once.",
        "(p): in the benchmark's own process, each of the " + std::to_string(kBefore.users)
            + " feeds' bytes from memory parsed (ParseXml), its",
        "  entries read (ReadFeedEntries) and recorded in a fresh copy of the same store (EntryStore::record).",
        "The event loop: a 10 ms precise timer in the window's process while the check runs (LoopLatency.h).",
        "(p) and (c) in turns, the first turn a warm-up.",
        LoadCaveat(loadBefore),
    });
}

} // namespace Tovrel
