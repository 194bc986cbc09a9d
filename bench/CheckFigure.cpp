// The check of every watched user in the background, in the real window:
// how long it takes against the waits and the work it cannot avoid, how
// late the window's event loop runs meanwhile, and the memory it takes.

#include "bench/CheckSetup.h"
#include "bench/Figures.h"
#include "bench/ProcessMemory.h"
#include "bench/Report.h"
#include "check/WatchCheck.h"

#include <QTemporaryDir>
#include <stdexcept>

namespace Tovrel {

namespace {

const CheckedBefore kBefore{.users = 100, .entries = 50, .usersWithNews = 10, .newEntries = 5};
constexpr std::chrono::milliseconds kDelay{200};
// The check waits for each server's reply in turn, kAtOnce at a time.
constexpr int kWaves = (100 + WatchCheck::kAtOnce - 1) / WatchCheck::kAtOnce;
constexpr double kMoreMiB = 30;

double Mib(qint64 kib)
{
    return double(kib) / 1024;
}

struct Turn {
    double parses = 0;
    double listedPeakMiB = 0;
    CheckRun check;
    double checkPeakMiB = 0;
};

Turn MeasureTurn(FeedServer &server, const WatchFolder &folder, const QString &store, const QString &parsesStore,
                 const QByteArray &feed)
{
    Turn turn;
    Settle();
    turn.parses = ParseAndRecord(store, parsesStore, server.host(), feed, kBefore);
    Settle();
    {
        WindowProcess listed = StartCheckWindow(server, folder, store, kBefore.entries, WindowProcess::Engine::On);
        turn.listedPeakMiB = Mib(ResidentMemoryOf(listed.processId()).peakKiB);
        listed.finish();
    }
    Settle();
    WindowProcess window = StartCheckWindow(server, folder, store, kBefore.entries, WindowProcess::Engine::On);
    const int requestsBefore = server.served().userFeeds;
    ResetPeakMemory(window.processId());
    turn.check = RunCheck(window, kBefore);
    turn.checkPeakMiB = Mib(ResidentMemoryOf(window.processId()).peakKiB);
    window.finish();
    if (server.served().userFeeds - requestsBefore != kBefore.users)
        throw std::runtime_error("the check did not fetch every user's feed once");
    return turn;
}

} // namespace

void MeasureCheck(Bench &bench)
{
    const QByteArray loadBefore = LoadAverage();
    const GeneratedFeed &feed = bench.feed(kBefore.entries);
    FeedServer server(feed.file, kDelay);
    const WatchFolder folder(kBefore.users);
    const QTemporaryDir work;
    const QString store = work.filePath(QStringLiteral("checked-before.sqlite"));
    const QString parsesStore = work.filePath(QStringLiteral("parses.sqlite"));
    MakeStoreCheckedBefore(store, server.host(), feed.bytes, kBefore);

    std::vector<double> checkMs, parsesMs, overAvoidable, firings, maxLate, p99Late, listedPeak, checkPeak, peakMore;
    for (int repetition = -1; repetition < bench.options().repetitions; ++repetition) {
        const Turn turn = MeasureTurn(server, folder, store, parsesStore, feed.bytes);
        if (repetition < 0)
            continue;
        const double avoidable = double(kWaves * kDelay.count()) + turn.parses;
        checkMs.push_back(turn.check.ms);
        parsesMs.push_back(turn.parses);
        overAvoidable.push_back(turn.check.ms / avoidable);
        firings.push_back(turn.check.firings);
        maxLate.push_back(turn.check.latestLateMs);
        p99Late.push_back(turn.check.p99LateMs);
        listedPeak.push_back(turn.listedPeakMiB);
        checkPeak.push_back(turn.checkPeakMiB);
        peakMore.push_back(turn.checkPeakMiB - turn.listedPeakMiB);
    }
    const int mostAtOnce = server.served().mostAtOnce;

    Report::Table table("A check of " + std::to_string(kBefore.users)
                            + " watched users in the background, each feed of " + std::to_string(kBefore.entries)
                            + " entries answering after " + std::to_string(kDelay.count()) + " ms",
                        {"figure", "min / median / max", "goal"});
    table.row({"(c) the whole check, ms", Report::Spread(checkMs, 0), ""});
    table.row({"(p) the parses: 100 feeds parsed and recorded, no network, ms", Report::Spread(parsesMs, 1), ""});
    table.row({"(c) / (" + std::to_string(kWaves) + " × " + std::to_string(kDelay.count()) + " ms + (p)), per turn",
               Report::Spread(overAvoidable, 2), Report::Goal(Median(overAvoidable), 1.1)});
    table.row({"the event loop: firings of the 10 ms timer", Report::Spread(firings, 0), ""});
    table.row({"  the latest firing, ms late", Report::Spread(maxLate, 1), Report::Goal(Median(maxLate), 50, " ms")});
    table.row({"  the 99th percentile, ms late", Report::Spread(p99Late, 1), Report::Goal(Median(p99Late), 16, " ms")});
    table.row({"(l) peak memory, the window started and one such feed listed, MiB", Report::Spread(listedPeak, 1), ""});
    table.row({"peak memory while the check runs, MiB", Report::Spread(checkPeak, 1), ""});
    table.row(
        {"  that − (l), per turn, MiB", Report::Spread(peakMore, 1), Report::Goal(Median(peakMore), kMoreMiB, " MiB")});
    table.row({"most feed requests the server held at once", std::to_string(mostAtOnce), ""});
    table.print({
        "The real window in its own process, its browser engine started, in a folder whose watch list holds",
        "the " + std::to_string(kBefore.users)
            + " users, started with a fresh copy of a store made before (EntryStore, not timed) that holds",
        "every user's entries, all read, but " + std::to_string(kBefore.newEntries) + " of each of the first "
            + std::to_string(kBefore.usersWithNews) + " users' feeds: the check is not the first,",
        "finds new entries and sends one notification (the recording desktop's; the benchmark requires it,",
        "every feed fetched once, and exactly those " + std::to_string(kBefore.usersWithNews)
            + " users' lines marked).",
        "(c): checkEveryUser() as F5 calls it, timed in the window's process until the model says the check",
        "  has ended (checkingChanged). The check fetches " + std::to_string(WatchCheck::kAtOnce)
            + " feeds at a time from a server",
        "  process on 127.0.0.1 that holds each request " + std::to_string(kDelay.count()) + " ms, so it waits "
            + std::to_string(kWaves) + " × " + std::to_string(kDelay.count()) + " ms at least.",
        "(p): in the benchmark's own process, for each of the " + std::to_string(kBefore.users)
            + " users: the feed's bytes from memory parsed",
        "  (ParseXml, as the check's parser does), its entries read (ReadFeedEntries) and recorded in a fresh",
        "  copy of the same store (EntryStore::record), as the check does with a feed once it has arrived.",
        "The event loop: a 10 ms precise timer in the window's process while the check runs; a firing's",
        "  lateness is the time since the firing before less 10 ms. Per turn its latest firing and 99th",
        "  percentile.",
        "Memory: VmHWM of the window's process (/proc/<pid>/status, read from outside), its peak set back",
        "  to its present size (clear_refs) just before the check starts, read once the check has ended;",
        "  (l): VmHWM of the same window, freshly started the same way, once it has listed the default feed",
        "  (one such feed). Goal: the check takes at most " + Report::Number(kMoreMiB, 0) + " MiB more at its peak.",
        "Each turn: (p), then (l)'s window, then the check's window; the first turn a warm-up.",
        LoadCaveat(loadBefore),
    });
}

} // namespace Tovrel
