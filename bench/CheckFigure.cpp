// The check of every watched user in the background, in the real window:
// how long it takes against the waits and the work it cannot avoid, how
// late the window's event loop runs meanwhile, and the memory it takes.

#include "bench/Figures.h"
#include "bench/ProcessMemory.h"
#include "bench/Report.h"
#include "bench/WatchFolder.h"
#include "check/WatchCheck.h"
#include "core/SiteAddresses.h"
#include "core/WebAddress.h"
#include "feed/FeedEntries.h"
#include "store/EntryStore.h"
#include "xml/XmlParse.h"

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace Tovrel {

namespace {

constexpr int kUsers = 100;
constexpr int kEntries = 50;
constexpr std::chrono::milliseconds kDelay{200};
// The feeds of the first kUsersWithNews users hold kNewEntries entries
// that the store has not seen; the store has seen every other entry, and
// they are all read.
constexpr int kUsersWithNews = 10;
constexpr int kNewEntries = 5;
// The check waits for each server's reply in turn, kAtOnce at a time.
constexpr int kWaves = (kUsers + WatchCheck::kAtOnce - 1) / WatchCheck::kAtOnce;
constexpr double kMoreMiB = 30;

QString UserFeed(const QString &host, int user)
{
    return FeedAddressFor(host, UserNumber(user));
}

// A feed's entries, as the check reads them from its document.
QList<SeenEntry> EntriesOf(const XmlNode &root)
{
    const FeedEntries read = ReadFeedEntries(root);
    if (read.root != FeedEntries::Root::Rss || read.failure || read.entries.size() != kEntries)
        throw std::runtime_error("the benchmark's feed did not read as the check reads it");
    QList<SeenEntry> seen;
    for (const FeedEntry &entry : read.entries)
        seen.append({entry.key, entry.title});
    return seen;
}

// The store as an earlier check of every user left it, every entry read
// since; the first kUsersWithNews users have posted kNewEntries entries
// after it.
void MakeStoreCheckedBefore(const QString &path, const QString &host, const QByteArray &feed)
{
    const QList<SeenEntry> entries = EntriesOf(ParseXml(feed, QStringLiteral("feed")));
    EntryStore store(path);
    for (int user = 0; user < kUsers; ++user) {
        const QString address = UserFeed(host, user);
        store.record(address, user < kUsersWithNews ? entries.mid(kNewEntries) : entries);
        store.markAllRead(address);
    }
    if (!store.available())
        throw std::runtime_error("the store checked before could not be made");
}

void CopyFile(const QString &source, const QString &target)
{
    QFile::remove(target);
    if (!QFile::copy(source, target))
        throw std::runtime_error("cannot copy " + source.toStdString());
}

// What the check does with the users' feeds once their bytes are in, the
// network left out: each feed parsed into a document of its own, its
// entries read and recorded in a copy of the store the check starts from.
double ParseAndRecord(const QString &storePath, const QString &host, const QByteArray &feed)
{
    EntryStore store(storePath);
    QElapsedTimer timer;
    timer.start();
    for (int user = 0; user < kUsers; ++user) {
        const QString address = UserFeed(host, user);
        const RecordedFeed recorded = store.record(address, EntriesOf(ParseXml(feed, ShownAddress(address), "utf-8")));
        if (recorded.newKeys.size() != (user < kUsersWithNews ? kNewEntries : 0))
            throw std::runtime_error("the parses found other new entries than the check does");
    }
    return MillisecondsSince(timer);
}

double Mib(qint64 kib)
{
    return double(kib) / 1024;
}

struct Turn {
    double parses = 0;
    double listedPeakMiB = 0;
    std::vector<double> checked; // the window's answer to "check"
    double checkPeakMiB = 0;
};

// A window started from a fresh copy of the store, as a user starts the
// program with the watch list and marks of the day before.
WindowProcess StartWindow(const FeedServer &server, const WatchFolder &folder, const QString &store)
{
    folder.copyStore(store);
    return WindowProcess(server.host(), kEntries, WindowProcess::Engine::Off, folder.path(), folder.storePath());
}

Turn MeasureTurn(FeedServer &server, const WatchFolder &folder, const QString &store, const QString &parsesStore,
                 const QByteArray &feed)
{
    Turn turn;
    Settle();
    CopyFile(store, parsesStore);
    turn.parses = ParseAndRecord(parsesStore, server.host(), feed);
    Settle();
    {
        WindowProcess listed = StartWindow(server, folder, store);
        turn.listedPeakMiB = Mib(ResidentMemoryOf(listed.processId()).peakKiB);
        listed.finish();
    }
    Settle();
    WindowProcess window = StartWindow(server, folder, store);
    const int requestsBefore = server.served().userFeeds;
    ResetPeakMemory(window.processId());
    turn.checked = NumbersIn(window.ask("check"), "checked", 7);
    turn.checkPeakMiB = Mib(ResidentMemoryOf(window.processId()).peakKiB);
    window.finish();
    if (server.served().userFeeds - requestsBefore != kUsers)
        throw std::runtime_error("the check did not fetch every user's feed once");
    if (turn.checked[4] != 1)
        throw std::runtime_error("the check sent " + std::to_string(int(turn.checked[4])) + " notifications, not one");
    if (turn.checked[5] != kUsersWithNews || turn.checked[6] != kUsersWithNews)
        throw std::runtime_error("the check marked other users than those with new entries, or some failed");
    return turn;
}

} // namespace

void MeasureCheck(Bench &bench)
{
    const QByteArray loadBefore = LoadAverage();
    const GeneratedFeed &feed = bench.feed(kEntries);
    FeedServer server(feed.file, kDelay);
    const WatchFolder folder(kUsers);
    const QTemporaryDir work;
    const QString store = work.filePath(QStringLiteral("checked-before.sqlite"));
    const QString parsesStore = work.filePath(QStringLiteral("parses.sqlite"));
    MakeStoreCheckedBefore(store, server.host(), feed.bytes);

    std::vector<double> checkMs, parsesMs, overAvoidable, firings, maxLate, p99Late, listedPeak, checkPeak, peakMore;
    for (int repetition = -1; repetition < bench.options().repetitions; ++repetition) {
        const Turn turn = MeasureTurn(server, folder, store, parsesStore, feed.bytes);
        if (repetition < 0)
            continue;
        const double avoidable = double(kWaves * kDelay.count()) + turn.parses;
        checkMs.push_back(turn.checked[0]);
        parsesMs.push_back(turn.parses);
        overAvoidable.push_back(turn.checked[0] / avoidable);
        firings.push_back(turn.checked[1]);
        maxLate.push_back(turn.checked[2]);
        p99Late.push_back(turn.checked[3]);
        listedPeak.push_back(turn.listedPeakMiB);
        checkPeak.push_back(turn.checkPeakMiB);
        peakMore.push_back(turn.checkPeakMiB - turn.listedPeakMiB);
    }
    const int mostAtOnce = server.served().mostAtOnce;

    Report::Table table("A check of " + std::to_string(kUsers) + " watched users in the background, each feed of "
                            + std::to_string(kEntries) + " entries answering after " + std::to_string(kDelay.count())
                            + " ms",
                        {"figure", "min / median / max", "goal"});
    table.row({"(c) the whole check, ms", Report::Spread(checkMs, 0), ""});
    table.row({"(p) the parses: 100 feeds parsed and recorded, no network, ms", Report::Spread(parsesMs, 1), ""});
    table.row({"(c) / (" + std::to_string(kWaves) + " × " + std::to_string(kDelay.count()) + " ms + (p)), per turn",
               Report::Spread(overAvoidable, 2), Report::Goal(Median(overAvoidable), 1.2)});
    table.row({"the event loop: firings of the 10 ms timer", Report::Spread(firings, 0), ""});
    table.row({"  the latest firing, ms late", Report::Spread(maxLate, 1), Report::Goal(Median(maxLate), 50, " ms")});
    table.row({"  the 99th percentile, ms late", Report::Spread(p99Late, 1), Report::Goal(Median(p99Late), 50, " ms")});
    table.row({"(l) peak memory, the window started and one such feed listed, MiB", Report::Spread(listedPeak, 1), ""});
    table.row({"peak memory while the check runs, MiB", Report::Spread(checkPeak, 1), ""});
    table.row(
        {"  that − (l), per turn, MiB", Report::Spread(peakMore, 1), Report::Goal(Median(peakMore), kMoreMiB, " MiB")});
    table.row({"most feed requests the server held at once", std::to_string(mostAtOnce), ""});
    table.print({
        "The real window in its own process, its browser engine not loaded, in a folder whose watch list holds",
        "the " + std::to_string(kUsers)
            + " users, started with a fresh copy of a store made before (EntryStore, not timed) that holds",
        "every user's entries, all read, but " + std::to_string(kNewEntries) + " of each of the first "
            + std::to_string(kUsersWithNews) + " users' feeds: the check is not the first,",
        "finds new entries and sends one notification (the recording desktop's; the benchmark requires it,",
        "every feed fetched once, and exactly those " + std::to_string(kUsersWithNews) + " users' lines marked).",
        "(c): checkEveryUser() as F5 calls it, timed in the window's process until checking() is false, as seen",
        "  by the timer's next firing (at most 10 ms late). The check fetches " + std::to_string(WatchCheck::kAtOnce)
            + " feeds at a time from a server",
        "  process on 127.0.0.1 that holds each request " + std::to_string(kDelay.count()) + " ms, so it waits "
            + std::to_string(kWaves) + " × " + std::to_string(kDelay.count()) + " ms at least.",
        "(p): in the benchmark's own process, for each of the " + std::to_string(kUsers)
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
