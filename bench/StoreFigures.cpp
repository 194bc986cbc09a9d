// The read-state store's figures: recording a feed of 100 000 entries the
// first time and again once all are known (the unread marks come back with
// the recording), the room an entry takes on disk, and opening a store of a
// million entries across a hundred feeds to the counts of every feed.
// Medians of several turns, each figure beside its goal.
//
//   tovrel_store_figures [turns]

#include "bench/ManyEntries.h"
#include "bench/Report.h"
#include "store/EntryStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace Tovrel;

namespace {

constexpr int kLargeFeed = 100000;
constexpr int kFeeds = 100;
constexpr int kEntriesPerFeed = 10000;

QString FeedAddress(int feed)
{
    return QStringLiteral("http://feeds.qzone.qq.com/cgi-bin/cgi_rss_out?uin=%1").arg(1000000000 + feed);
}

double MillisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The database file's size, once the store is closed and its log written
// back into it.
double BytesPerEntry(const QString &path, int entries)
{
    return double(QFileInfo(path).size()) / entries;
}

void Require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "tovrel_store_figures: %s\n", what);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir work;
    Require(work.isValid(), "no temporary folder");
    const QList<SeenEntry> large = ManyEntries(0, kLargeFeed);
    const QString feed = FeedAddress(0);

    std::vector<double> firstTime, again, size;
    for (int turn = 0; turn < turns; ++turn) {
        const QString path = work.filePath(QStringLiteral("large-%1.sqlite").arg(turn));
        {
            EntryStore store(path);
            Require(store.available(), "the store did not open");
            RecordedFeed recorded;
            firstTime.push_back(MillisecondsOf([&] { recorded = store.record(feed, large); }));
            Require(recorded.newKeys.size() == kLargeFeed, "the first recording missed entries");
            again.push_back(MillisecondsOf([&] { recorded = store.record(feed, large); }));
            Require(recorded.newKeys.isEmpty() && recorded.unread.size() == kLargeFeed && recorded.unread.front(),
                    "the second recording found new entries");
        }
        size.push_back(BytesPerEntry(path, kLargeFeed));
    }

    const QString manyPath = work.filePath(QStringLiteral("many.sqlite"));
    {
        EntryStore store(manyPath);
        for (int n = 0; n < kFeeds; ++n) {
            store.record(FeedAddress(n), ManyEntries(n, kEntriesPerFeed));
            if (n % 2)
                store.markAllRead(FeedAddress(n));
        }
        Require(store.available(), "the store of a million entries was not made");
    }
    std::vector<double> opening;
    for (int turn = 0; turn < turns; ++turn) {
        QHash<QString, int> counts;
        opening.push_back(MillisecondsOf([&] {
            EntryStore store(manyPath);
            counts = store.unreadCounts();
        }));
        Require(counts.size() == kFeeds / 2, "the counts of the large store are wrong");
    }

    Report::Table table("The read-state store (" + std::to_string(turns) + " turns)",
                        {"figure", "min / median / max", "goal"});
    table.row({"record 100 000 entries, first time (ms)", Report::Spread(firstTime, 1), "—"});
    table.row({"record 100 000 entries again, all known, with their unread marks (ms)", Report::Spread(again, 1),
               Report::Goal(Median(again), 100, " ms")});
    table.row({"bytes per entry, 100 000 entries of one feed", Report::Spread(size, 0),
               Report::Goal(Median(size), 300, " B")});
    table.row({"bytes per entry, 1 000 000 entries of 100 feeds",
               Report::Number(BytesPerEntry(manyPath, kFeeds * kEntriesPerFeed), 0),
               Report::Goal(BytesPerEntry(manyPath, kFeeds * kEntriesPerFeed), 300, " B")});
    table.row({"open 1 000 000 entries, counts of every feed (ms)", Report::Spread(opening, 1),
               Report::Goal(Median(opening), 20, " ms")});
    table.print({"keys of about 60 characters, titles of about 20 Chinese characters; the file measured closed"});
    return 0;
}
