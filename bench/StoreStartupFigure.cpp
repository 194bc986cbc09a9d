// Start-up with a read-state store of a million entries, in turns with the
// same start with an empty store.

#include "bench/Figures.h"
#include "bench/ManyEntries.h"
#include "bench/Report.h"
#include "bench/TimedStart.h"
#include "bench/WatchFolder.h"
#include "core/SiteAddresses.h"

#include <cstdio>
#include <stdexcept>

namespace Tovrel {

namespace {

constexpr int kEntries = 20; // of the default feed, as the start-up figure lists
constexpr int kFeeds = 100;
constexpr int kEntriesPerFeed = 10000;

// The watched users' feeds at host, each of kEntriesPerFeed entries; every
// other feed read, the rest unread.
void MakeLargeStore(const QString &path, const QString &host)
{
    QElapsedTimer timer;
    timer.start();
    EntryStore store(path);
    for (int feed = 0; feed < kFeeds; ++feed) {
        const QString address = FeedAddressFor(host, UserNumber(feed));
        store.record(address, ManyEntries(feed, kEntriesPerFeed));
        if (feed % 2)
            store.markAllRead(address);
        // As a store that recorded them over time: all written.
        if (!store.finishArchiving(600000))
            throw std::runtime_error("the store of a million entries was not written");
    }
    if (!store.available())
        throw std::runtime_error("the store of a million entries could not be made");
    std::fprintf(stderr, "a store of %d entries made in %.1f s\n", kFeeds * kEntriesPerFeed,
                 MillisecondsSince(timer) / 1000);
}

} // namespace

void MeasureStoreStartup(Bench &bench)
{
    const QByteArray loadBefore = LoadAverage();
    const FeedServer server(bench.feed(kEntries).file);
    // The users whose feeds the large store holds are watched in both.
    const WatchFolder folder(kFeeds);
    const QString large = folder.path() + QStringLiteral("/large.sqlite");
    const QString empty = folder.path() + QStringLiteral("/empty.sqlite");
    MakeLargeStore(large, server.host());
    if (!EntryStore(empty).available())
        throw std::runtime_error("the empty store could not be made");

    MapWatcher watcher;
    const StartUp withLarge{server.host(), kEntries, false, folder.path(), large};
    const StartUp withEmpty{server.host(), kEntries, false, folder.path(), empty};
    std::vector<double> largeMs, emptyMs, more;
    // A warm-up round, then rounds starting with either store in turn.
    for (int round = -1; round < bench.options().rounds; ++round) {
        const bool largeFirst = round % 2 == 0;
        Settle();
        const Started first = TimedStart(largeFirst ? withLarge : withEmpty, watcher);
        Settle();
        const Started second = TimedStart(largeFirst ? withEmpty : withLarge, watcher);
        if (round < 0)
            continue;
        const double largeShown = largeFirst ? first.shown : second.shown;
        const double emptyShown = largeFirst ? second.shown : first.shown;
        largeMs.push_back(largeShown);
        emptyMs.push_back(emptyShown);
        more.push_back(largeShown - emptyShown);
    }

    // The archive opened on either store, each time in a window of its own
    // with its browser engine, in turns: its first opening makes it.
    const auto archived = [&](const QString &store) {
        WindowProcess window(server.host(), kEntries, WindowProcess::Engine::On, folder.path(), store);
        const double opened = NumbersIn(window.ask("archive"), "archived").front();
        window.finish();
        return opened;
    };
    const Turns archive = InTurns(
        bench.options().repetitions, [&] { return archived(large); }, [&] { return archived(empty); });

    Report::Table table("Start-up with a read-state store of 1 000 000 entries: from the process's start to "
                        "the window on screen, ms",
                        {"store", "shown", "goal"});
    table.row({"1 000 000 entries, 100 watched users' feeds", Report::Spread(largeMs, 0), ""});
    table.row({"(e) empty", Report::Spread(emptyMs, 0), ""});
    table.row({"1 000 000 entries − (e), per round", Report::Spread(more, 1), Report::Goal(Median(more), 20, " ms")});
    table.row({"the archive opened (Ctrl+F) to its first lines: 1 000 000 entries", Report::Spread(archive.ours, 1),
               Report::Goal(Median(archive.ours), 150, " ms")});
    table.row({"  (e) empty", Report::Spread(archive.other, 1), "floor"});
    table.print({
        "Each start a fresh process on the display, as the start-up figure takes it without the browser",
        "engine (the window's widgets alone): the window created, which opens the store, lists the default",
        "feed of " + std::to_string(kEntries) + " entries and records it, and marks the watched users with unread "
            + "entries; then shown.",
        "Both run in one folder whose watch list holds the 100 users whose feeds the large store holds,",
        "10 000 entries each, every other feed read (made once with EntryStore, not timed). (e): a store",
        "holding nothing but what each start records, the default feed.",
        "The two take turns, each round starting with the other, the first round a warm-up.",
        "The archive opened: in a window of its own started on either store with its browser engine, from",
        "  Ctrl+F to the archive window drawn with its first lines; the two in turns, the first a warm-up.",
        LoadCaveat(loadBefore),
    });
}

} // namespace Tovrel
