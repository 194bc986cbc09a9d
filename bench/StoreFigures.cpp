// The store's figures, each beside its goal:
// - marks: recording a feed of 100 000 entries the first time and again
//   once all are known (the unread marks come back with the recording), the
//   room an entry takes, and opening a store of a million entries across a
//   hundred feeds to the counts of every feed;
// - recording with bodies against recording marks only, on the caller's
//   thread, in turns; the event loop's lateness while the archive's thread
//   writes what such a recording handed over, against an idle store, in
//   turns;
// - growth: ten checks of a feed that lists 10 000 new entries with keys of
//   1 KB each time;
// - the archive of a million entries with bodies: its bytes per entry
//   against the raw bytes of their titles and bodies, opening it to its
//   first page, and searches to their first page against a plain SELECT of
//   the same rows by number, in turns.
//
//   tovrel_store_figures [turns] [marks|recording|lateness|growth|archive]...

#include "bench/LoopLatency.h"
#include "bench/ManyEntries.h"
#include "bench/Report.h"
#include "store/EntryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace Tovrel;

namespace {

constexpr int kLargeFeed = 100000;
constexpr int kFeeds = 100;
constexpr int kEntriesPerFeed = 10000;
constexpr int kChecks = 10;
constexpr int kGuidBytes = 1024;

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

// The store's files, once it is closed and its log written back.
qint64 StoreBytes(const QString &path)
{
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

void Require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "tovrel_store_figures: %s\n", what);
        std::exit(1);
    }
}

std::string Ratio(double value)
{
    return Report::Number(value, 2) + "×";
}

void MarksFigures(const QString &folder, int turns)
{
    const QList<SeenEntry> large = ManyEntries(0, kLargeFeed);
    const QString feed = FeedAddress(0);
    std::vector<double> firstTime, again, size;
    for (int turn = 0; turn < turns; ++turn) {
        const QString path = folder + QStringLiteral("/large-%1.sqlite").arg(turn);
        {
            EntryStore store(path);
            Require(store.available(), "the store did not open");
            RecordedFeed recorded;
            firstTime.push_back(MillisecondsOf([&] { recorded = store.record(feed, large); }));
            Require(recorded.newKeys.size() == kLargeFeed, "the first recording missed entries");
            // The feed listed again later: its titles are in the index by then.
            Require(store.finishArchiving(600000), "the archive did not finish");
            again.push_back(MillisecondsOf([&] { recorded = store.record(feed, large); }));
            Require(recorded.newKeys.isEmpty() && recorded.unread.size() == kLargeFeed && recorded.unread.front(),
                    "the second recording found new entries");
        }
        size.push_back(double(StoreBytes(path)) / kLargeFeed);
    }

    const QString manyPath = folder + QStringLiteral("/many.sqlite");
    {
        EntryStore store(manyPath);
        for (int n = 0; n < kFeeds; ++n) {
            store.record(FeedAddress(n), ManyEntries(n, kEntriesPerFeed));
            if (n % 2)
                store.markAllRead(FeedAddress(n));
            // As a store that recorded them over time: all written.
            Require(store.finishArchiving(600000), "the titles of a million entries were not indexed");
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
    const double manyBytes = double(StoreBytes(manyPath)) / (kFeeds * kEntriesPerFeed);

    Report::Table table("The store's marks (" + std::to_string(turns) + " turns)",
                        {"figure", "min / median / max", "goal"});
    table.row({"record 100 000 entries, first time (ms)", Report::Spread(firstTime, 1), "—"});
    table.row({"record 100 000 entries again, all known, with their unread marks (ms)", Report::Spread(again, 1),
               Report::Goal(Median(again), 100, " ms")});
    table.row({"bytes per entry, 100 000 entries of one feed, titles indexed", Report::Spread(size, 0),
               Report::Goal(Median(size), 300, " B")});
    table.row({"bytes per entry, 1 000 000 entries of 100 feeds, titles indexed", Report::Number(manyBytes, 0),
               Report::Goal(manyBytes, 300, " B")});
    table.row({"open 1 000 000 entries, counts of every feed (ms)", Report::Spread(opening, 1),
               Report::Goal(Median(opening), 20, " ms")});
    table.print({"keys of about 60 characters, titles of about 20 Chinese characters; the file measured closed"});
}

// What recording costs the caller's thread with bodies, against marks
// only, in turns: the bodies and their index are written on the archive's
// thread, which the caller does not wait for.
void RecordingFigures(const QString &folder, int turns)
{
    const QList<SeenEntry> withBodies = ManyArchivedEntries(0, kLargeFeed);
    const QList<SeenEntry> marksOnly = ManyEntries(0, kLargeFeed);
    const QString feed = FeedAddress(0);
    std::vector<double> fresh, known, freshFloor, knownFloor, archiving;
    for (int turn = 0; turn < turns; ++turn) {
        for (const bool bodies : {false, true}) {
            const QString path = folder + QStringLiteral("/recording-%1-%2.sqlite").arg(turn).arg(bodies);
            EntryStore store(path);
            const QList<SeenEntry> &entries = bodies ? withBodies : marksOnly;
            QElapsedTimer written;
            written.start();
            (bodies ? fresh : freshFloor).push_back(MillisecondsOf([&] { store.record(feed, entries); }));
            // The feed listed again later, once the archive has written it.
            Require(store.finishArchiving(600000), "the archive did not finish");
            if (bodies)
                archiving.push_back(double(written.elapsed()));
            (bodies ? known : knownFloor).push_back(MillisecondsOf([&] { store.record(feed, entries); }));
        }
    }
    std::vector<double> freshRatio, knownRatio;
    for (int turn = 0; turn < turns; ++turn) {
        freshRatio.push_back(fresh[size_t(turn)] / freshFloor[size_t(turn)]);
        knownRatio.push_back(known[size_t(turn)] / knownFloor[size_t(turn)]);
    }
    Report::Table table("Recording with bodies, on the caller's thread (" + std::to_string(turns) + " turns)",
                        {"figure", "min / median / max", "goal"});
    table.row({"fresh 100 000 entries, marks only (ms)", Report::Spread(freshFloor, 1), "floor"});
    table.row({"fresh 100 000 entries, with bodies (ms)", Report::Spread(fresh, 1), "—"});
    table.row({"  with bodies / marks only", Report::Spread(freshRatio, 2), Report::Goal(Median(freshRatio), 1.2)});
    table.row({"known 100 000 entries, marks only (ms)", Report::Spread(knownFloor, 1), "floor"});
    table.row({"known 100 000 entries, with bodies (ms)", Report::Spread(known, 1), "—"});
    table.row({"  with bodies / marks only", Report::Spread(knownRatio, 2), Report::Goal(Median(knownRatio), 1.1)});
    table.row({"the archive's thread: 100 000 bodies packed and indexed (ms)", Report::Spread(archiving, 0), "—"});
    table.print({"bodies of about 400 bytes of Chinese HTML; the archive's thread writes them while the first "
                 "recording returns; the second recording comes once it is done, as a later listing does"});
}

// How late the event loop's timer fires while the archive's thread writes
// a fresh feed of 100 000 entries with bodies, against the same loop beside
// an idle store, in turns. The loop meanwhile does what a user reading
// does: marks an entry read or unread, and reads the archive's first page.
void LatenessFigures(const QString &folder, int turns)
{
    const QList<SeenEntry> withBodies = ManyArchivedEntries(0, kLargeFeed);
    const QList<SeenEntry> read = ManyArchivedEntries(1, 100);
    std::vector<double> p99, most, idleP99, idleMost, busyMs;
    for (int turn = 0; turn < turns; ++turn) {
        for (const bool writing : {false, true}) {
            const QString path = folder + QStringLiteral("/lateness-%1-%2.sqlite").arg(turn).arg(writing);
            EntryStore store(path);
            const QList<EntryId> ids = store.record(FeedAddress(1), read).ids;
            Require(store.finishArchiving(600000), "the archive did not finish");
            int ticks = 0;
            const auto userWork = [&] {
                ++ticks;
                if (ticks % 5 == 0) {
                    const EntryId id = ids.at(ticks / 5 % ids.size());
                    ticks % 10 ? store.markRead(id) : store.markUnread(id);
                }
                if (ticks % 10 == 0)
                    store.archive({});
            };
            QElapsedTimer busy;
            busy.start();
            std::optional<std::vector<double>> lateness;
            if (writing) {
                Require(store.record(FeedAddress(0), withBodies).writing != 0,
                        "the recording was not handed to the archive's thread");
                lateness = LatenessUntil(
                    [&] {
                        userWork();
                        return store.finishArchiving(0);
                    },
                    std::chrono::minutes(10));
                busyMs.push_back(double(busy.elapsed()));
            } else {
                // As many firings as the turn before wrote for, or 300.
                const size_t firings = busyMs.empty() ? 300 : size_t(busyMs.back() / kLatencyTick.count());
                size_t fired = 0;
                lateness = LatenessUntil(
                    [&] {
                        userWork();
                        return ++fired >= firings;
                    },
                    std::chrono::minutes(10));
            }
            Require(lateness.has_value(), "the loop did not end");
            (writing ? p99 : idleP99).push_back(Percentile(*lateness, 0.99));
            (writing ? most : idleMost).push_back(*std::max_element(lateness->begin(), lateness->end()));
        }
    }
    Report::Table table("The event loop while the archive writes a fresh feed (" + std::to_string(turns) + " turns)",
                        {"figure", "min / median / max", "goal"});
    table.row({"lateness beside an idle store: p99 (ms)", Report::Spread(idleP99, 1), "floor"});
    table.row({"  max (ms)", Report::Spread(idleMost, 1), "floor"});
    table.row({"lateness while 100 000 entries and bodies are written: p99 (ms)", Report::Spread(p99, 1),
               Report::Goal(Median(p99), 16, " ms")});
    table.row({"  max (ms)", Report::Spread(most, 1), Report::Goal(Median(most), 50, " ms")});
    table.row({"the archive's thread writing them (ms)", Report::Spread(busyMs, 0), "—"});
    table.print({"a timer firing every " + std::to_string(kLatencyTick.count())
                     + " ms on the caller's thread; lateness is the time since the firing before less the period",
                 "meanwhile every 50 ms an entry marked read or unread, every 100 ms the archive's first page read; "
                 "the floor does the same beside an idle store, as many firings as the turn before wrote for"});
}

// A feed that lists 10 000 entries, all new, with guids of 1 KB, at each
// check: the store keeps its limit of entries and a key's first 256 bytes.
void GrowthFigures(const QString &folder)
{
    const QString path = folder + QStringLiteral("/growth.sqlite");
    const QString feed = FeedAddress(0);
    std::vector<double> sizes;
    for (int check = 0; check < kChecks; ++check) {
        QList<SeenEntry> entries;
        entries.reserve(kEntriesPerFeed);
        for (int n = 0; n < kEntriesPerFeed; ++n) {
            QString guid = QStringLiteral("urn:check-%1:entry-%2:").arg(check).arg(n);
            guid += QString(kGuidBytes - guid.size(), QLatin1Char('g'));
            entries.append({guid, QStringLiteral("第%1次检查的第%2篇").arg(check).arg(n)});
        }
        {
            EntryStore store(path);
            store.record(feed, entries);
            Require(store.finishArchiving(600000), "the archive did not finish");
        }
        sizes.push_back(double(StoreBytes(path)));
    }
    const double ratio = sizes.back() / sizes.front();
    Report::Table table("The store's growth", {"figure", "value", "goal"});
    table.row({"bytes after one check", Report::Number(sizes.front(), 0), "—"});
    table.row({"bytes after ten checks", Report::Number(sizes.back(), 0), "—"});
    table.row({"  ten checks / one", Ratio(ratio), Report::Goal(ratio, 2.0)});
    table.print({"a feed listing 10 000 new entries with guids of 1 KB at each check; the limit of 10 000 entries "
                 "a feed; the files measured closed"});
}

struct Searches {
    const char *name;
    QStringList queries;
};

// The lines of a page read as plainly as they can be: by their numbers,
// through a connection of the figure's own.
double FloorOf(QSqlDatabase &database, const ArchivePage &page)
{
    QStringList ids;
    for (const ArchiveLine &line : page.lines)
        ids << QString::number(line.id);
    return MillisecondsOf([&] {
        QSqlQuery query(database);
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT e.id, f.address, f.title, e.title, e.first_seen, e.read_at IS NOT NULL, "
                                  "e.starred FROM entries e JOIN feeds f ON f.id = e.feed WHERE e.id IN (%1) "
                                  "ORDER BY e.id DESC")
                       .arg(ids.join(QLatin1Char(','))));
        while (query.next())
            query.value(3);
    });
}

void ArchiveFigures(const QString &folder, int turns)
{
    const QString path = folder + QStringLiteral("/archive.sqlite");
    double rawBytes = 0;
    QElapsedTimer making;
    making.start();
    {
        EntryStore store(path);
        for (int n = 0; n < kFeeds; ++n) {
            const QList<SeenEntry> entries = ManyArchivedEntries(n, kEntriesPerFeed);
            for (const SeenEntry &entry : entries)
                rawBytes += double(entry.title.toUtf8().size() + entry.readTexts().body.toUtf8().size());
            store.record(FeedAddress(n), entries);
            store.setFeedTitle(FeedAddress(n), QStringLiteral("用户%1的日志").arg(n));
            if (n % 2)
                store.markAllRead(FeedAddress(n));
            Require(store.finishArchiving(600000), "the archive did not finish");
        }
    }
    const double makingSeconds = double(making.elapsed()) / 1000;
    // Where the bytes go: the entries with their indexes, the bodies, the
    // full-text index.
    QList<std::pair<std::string, double>> parts;
    {
        const QString name = QStringLiteral("store-figures-parts");
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            database.setDatabaseName(path);
            Require(database.open(), "the store's parts cannot be read");
            QSqlQuery query(database);
            query.exec(QStringLiteral("SELECT CASE WHEN name LIKE 'search%' THEN 'the full-text index' "
                                      "WHEN name IN ('bodies', 'dictionaries') THEN 'the bodies' "
                                      "ELSE 'the entries, the feeds and their indexes' END, sum(pgsize) "
                                      "FROM dbstat GROUP BY 1 ORDER BY 1"));
            while (query.next())
                parts.append(
                    {query.value(0).toString().toStdString(), query.value(1).toDouble() / (kFeeds * kEntriesPerFeed)});
        }
        QSqlDatabase::removeDatabase(name);
    }
    const int entries = kFeeds * kEntriesPerFeed;
    const double bytesPerEntry = double(StoreBytes(path)) / entries;
    const double rawPerEntry = rawBytes / entries;

    std::vector<double> opening;
    for (int turn = 0; turn < turns; ++turn) {
        ArchivePage page;
        opening.push_back(MillisecondsOf([&] {
            EntryStore store(path);
            page = store.archive({});
        }));
        Require(page.lines.size() == EntryStore::kArchivePage, "the archive's first page is short");
    }

    const std::vector<Searches> searches{
        {"two Chinese characters", {"重庆", "朋友", "火锅", "周末", "电影", "公园", "阳光", "咖啡", "夜景", "青春"}},
        {"one Chinese character", {"雾", "雨", "猫", "茶", "冷", "花", "云", "树", "香", "甜"}},
        {"a Latin prefix", {"iph", "blo", "qq", "ok", "201", "IPHONE", "Blog", "o", "i", "b"}},
        {"nothing matches", {"xyzzy", "量子", "薛定谔", "zebra", "不存在", "宇宙飞船", "quantum", "量", "Ω", "火星"}},
    };
    const QString floorName = QStringLiteral("store-figures-floor");
    Report::Table table("The archive of 1 000 000 entries (" + std::to_string(turns) + " turns)",
                        {"figure", "value", "goal"});
    table.row({"raw bytes of title and body per entry", Report::Number(rawPerEntry, 0), "—"});
    table.row({"store bytes per entry, index included", Report::Number(bytesPerEntry, 0), "—"});
    table.row({"  store / raw", Ratio(bytesPerEntry / rawPerEntry), Report::Goal(bytesPerEntry / rawPerEntry, 1.5)});
    for (const auto &[part, bytes] : parts)
        table.row({"  of which " + part, Report::Number(bytes, 0), "—"});
    table.row({"open the archive to its first page (ms), min / median / max", Report::Spread(opening, 1),
               Report::Goal(Median(opening), 150, " ms")});
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), floorName);
        database.setDatabaseName(path);
        Require(database.open(), "the floor's connection did not open");
        EntryStore store(path);
        for (const Searches &kind : searches) {
            std::vector<double> times, floors;
            int lines = 0;
            for (int turn = 0; turn < turns; ++turn)
                for (const QString &typed : kind.queries) {
                    ArchiveQuery query;
                    query.text = typed;
                    ArchivePage page;
                    times.push_back(MillisecondsOf([&] { page = store.archive(query); }));
                    floors.push_back(FloorOf(database, page));
                    lines += int(page.lines.size());
                }
            const double p95 = Percentile(times, 0.95);
            table.row({"search, " + std::string(kind.name) + ", to the first page: p95 (ms)", Report::Number(p95, 1),
                       Report::Goal(p95, 50, " ms")});
            table.row(
                {"  floor, the same rows by number: p95 (ms)", Report::Number(Percentile(floors, 0.95), 2), "floor"});
            table.row({"  lines a first page held, on average", Report::Number(double(lines) / double(times.size()), 1),
                       "—"});
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(floorName);
    table.print({"100 feeds of 10 000 entries, bodies of about 400 bytes of Chinese HTML drawn from everyday words "
                 "with a fixed seed; half the feeds read; made in "
                 + Report::Number(makingSeconds, 0) + " s; pages of " + std::to_string(EntryStore::kArchivePage)
                 + " lines; the file measured closed"});
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    int turns = 7;
    QStringList chosen;
    for (int n = 1; n < argc; ++n) {
        const QString argument = QString::fromLocal8Bit(argv[n]);
        bool number = false;
        const int value = argument.toInt(&number);
        if (number)
            turns = std::max(1, value);
        else
            chosen << argument;
    }
    if (chosen.isEmpty())
        chosen = {QStringLiteral("marks"), QStringLiteral("recording"), QStringLiteral("lateness"),
                  QStringLiteral("growth"), QStringLiteral("archive")};
    QTemporaryDir work;
    Require(work.isValid(), "no temporary folder");
    for (const QString &figure : chosen) {
        if (figure == QLatin1StringView("marks"))
            MarksFigures(work.path(), turns);
        else if (figure == QLatin1StringView("recording"))
            RecordingFigures(work.path(), turns);
        else if (figure == QLatin1StringView("lateness"))
            LatenessFigures(work.path(), turns);
        else if (figure == QLatin1StringView("growth"))
            GrowthFigures(work.path());
        else if (figure == QLatin1StringView("archive"))
            ArchiveFigures(work.path(), turns);
        else
            Require(false, "figures: marks, recording, lateness, growth, archive");
    }
    return 0;
}
