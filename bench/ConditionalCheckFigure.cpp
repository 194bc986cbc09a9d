// A check of 100 feeds of which 90 have not changed since the check before:
// what the conditional requests (If-None-Match) save in bytes received and
// in time, against the same check that asks for every feed whole.

#include "bench/CheckSetup.h"
#include "bench/Figures.h"
#include "bench/Report.h"

#include <QTemporaryDir>
#include <stdexcept>

namespace Tovrel {

namespace {

const QByteArray kEtag = "\"v2\"";
const CheckedBefore kConditional{.users = 100, .entries = 50, .usersWithNews = 10, .newEntries = 5, .etag = kEtag};
const CheckedBefore kWhole{.users = 100, .entries = 50, .usersWithNews = 10, .newEntries = 5};
constexpr double kBytesGoal = 0.2;
constexpr double kTimeGoal = 0.5;

} // namespace

void MeasureConditionalCheck(Bench &bench)
{
    const QByteArray loadBefore = LoadAverage();
    const GeneratedFeed &feed = bench.feed(kConditional.entries);
    FeedServer server(feed.file, {}, kEtag);
    const WatchFolder folder(kConditional.users);
    const QTemporaryDir work;
    const QString conditionalStore = work.filePath(QStringLiteral("with-etags.sqlite"));
    const QString wholeStore = work.filePath(QStringLiteral("without.sqlite"));
    MakeStoreCheckedBefore(conditionalStore, server.host(), feed.bytes, kConditional);
    MakeStoreCheckedBefore(wholeStore, server.host(), feed.bytes, kWhole);

    const auto check = [&](const QString &store, const CheckedBefore &before, std::vector<double> &bytes) {
        WindowProcess window = StartCheckWindow(server, folder, store, before.entries, WindowProcess::Engine::Off);
        const FeedServer::Served served = server.served();
        const CheckRun run = RunCheck(window, before);
        const FeedServer::Served after = server.served();
        window.finish();
        if (after.userFeeds - served.userFeeds != before.users)
            throw std::runtime_error("the check did not fetch every user's feed once");
        bytes.push_back(double(after.bytes - served.bytes));
        return run.ms;
    };
    std::vector<double> conditionalBytes, wholeBytes;
    const Turns turns = InTurns(
        bench.options().repetitions, [&] { return check(conditionalStore, kConditional, conditionalBytes); },
        [&] { return check(wholeStore, kWhole, wholeBytes); });
    std::vector<double> bytesRatios;
    for (size_t turn = 1; turn < conditionalBytes.size(); ++turn)
        bytesRatios.push_back(conditionalBytes[turn] / wholeBytes[turn]);
    const auto kib = [](std::vector<double> bytes) {
        bytes.erase(bytes.begin());
        for (double &value : bytes)
            value /= 1024;
        return bytes;
    };

    Report::Table table("A check of " + std::to_string(kConditional.users) + " feeds of "
                            + std::to_string(kConditional.entries) + " entries, "
                            + std::to_string(kConditional.users - kConditional.usersWithNews)
                            + " unchanged since the check before",
                        {"figure", "min / median / max", "goal"});
    table.row({"(w) asking for every feed whole: KiB received", Report::Spread(kib(wholeBytes), 1), ""});
    table.row({"  ms", Report::Spread(turns.other, 0), ""});
    table.row({"(i) sending back each feed's ETag: KiB received", Report::Spread(kib(conditionalBytes), 1), ""});
    table.row({"  ms", Report::Spread(turns.ours, 0), ""});
    table.row(
        {"(i) / (w), bytes, per turn", Report::Spread(bytesRatios, 3), Report::Goal(Median(bytesRatios), kBytesGoal)});
    table.row(
        {"(i) / (w), time, per turn", Report::Spread(turns.ratios, 2), Report::Goal(Median(turns.ratios), kTimeGoal)});
    table.print({
        "The real window in its own process, its browser engine not loaded, in a folder whose watch list holds",
        "the " + std::to_string(kConditional.users)
            + " users, started with a fresh copy of a store made before: every user's entries, all read, but "
            + std::to_string(kConditional.newEntries),
        "of each of the first " + std::to_string(kConditional.usersWithNews)
            + " users' feeds (one notification, those lines marked, either way).",
        "(i): the store keeps the ETag the server sent each feed, an older one for the users with new entries;",
        "  the check sends it back (If-None-Match) and the server answers 304 without a body for the others.",
        "(w): the same store keeping no ETag: every feed answered whole.",
        "checkEveryUser() as F5 calls it, timed in the window's process until checking() is false; the feed",
        "  server, a process of its own on 127.0.0.1, answers at once; the bytes are those of its replies to",
        "  the users' feeds, heads and bodies, as it wrote them. (w) and (i) in turns, the first a warm-up.",
        LoadCaveat(loadBefore),
    });
}

} // namespace Tovrel
