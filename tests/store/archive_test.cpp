// The archive: every entry kept with its body, searched as the user types
// (Chinese runs anywhere, words as words or their beginnings, symbols as
// characters), marked by number; its bounds (a body cut at 1 MiB, the
// store's ceiling, the entries of feeds no longer watched); a store of the
// version before brought up to date; a disk that refuses writes.

#include "store/BodyCodec.h"
#include "store/EntryHash.h"
#include "store/EntryStore.h"
#include "store/SearchTerms.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace Tovrel;

namespace {

QVariant ValueOf(const QString &path, const QString &statement)
{
    static int connections = 0;
    const QString name = QStringLiteral("archive-test-%1").arg(connections++);
    QVariant value;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        QSqlQuery query(database);
        if (!database.open() || !query.exec(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        if (query.next())
            value = query.value(0);
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

QStringList TitlesOf(const ArchivePage &page)
{
    QStringList titles;
    for (const ArchiveLine &line : page.lines)
        titles << line.title;
    return titles;
}

// Every line a query finds, page after page.
QStringList AllTitles(EntryStore &store, const ArchiveQuery &query, int pageSize = 2)
{
    QStringList titles;
    EntryId before = 0;
    for (int pages = 0; pages < 100; ++pages) {
        const ArchivePage page = store.archive(query, before, pageSize);
        titles << TitlesOf(page);
        if (!page.next)
            break;
        before = page.next;
    }
    return titles;
}

// A body that packs little, the same for a seed on every run: a picture
// written into the page, and a line of text.
QString PictureBody(int bytes, quint32 seed)
{
    QString picture;
    for (int n = 0; n < bytes; ++n) {
        seed = seed * 1664525u + 1013904223u;
        picture += QLatin1Char(char('A' + (seed >> 16) % 26));
    }
    return QStringLiteral("<p>今天的照片</p><img src=\"data:image/png;base64,%1\">").arg(picture);
}

const QString kFeed = QStringLiteral("http://feeds.example/1");
const QString kOtherFeed = QStringLiteral("http://feeds.example/2");

} // namespace

class ArchiveTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        work_ = std::make_unique<QTemporaryDir>();
        QVERIFY(work_->isValid());
        path_ = work_->filePath(QStringLiteral("entries.sqlite"));
        now_ = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    }

    // What a search finds, newest first, against what a reader sees.
    void searchFindsWhatIsWritten_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("two Chinese characters") << "重庆" << QStringList{"重庆的雾", "Trainspotting"};
        QTest::newRow("one Chinese character") << "雾" << QStringList{"重庆的雾", "雾都"};
        QTest::newRow("one character at the end of a run") << "锅" << QStringList{"Trainspotting"};
        QTest::newRow("three Chinese characters") << "重庆的雾" << QStringList{"重庆的雾"};
        QTest::newRow("Chinese across the title's end") << "庆的" << QStringList{"重庆的雾"};
        QTest::newRow("a word") << "rain" << QStringList{"Rain in Chengdu"};
        QTest::newRow("a word's beginning, in capitals") << "RAI" << QStringList{"Rain in Chengdu"};
        QTest::newRow("within a word is no match") << "ain" << QStringList();
        QTest::newRow("a word in the body only") << "pouring" << QStringList{"Rain in Chengdu"};
        QTest::newRow("mixed") << "rain 成都" << QStringList{"Rain in Chengdu"};
        QTest::newRow("Chinese and a word run together") << "模板typename" << QStringList{"C++ 笔记"};
        QTest::newRow("title and body together") << "雾都 伦敦" << QStringList{"雾都"};
        QTest::newRow("quotes") << "\"引号\"" << QStringList{"C++ 笔记"};
        QTest::newRow("AND") << "AND" << QStringList{"C++ 笔记"};
        QTest::newRow("NEAR(") << "NEAR(" << QStringList{"C++ 笔记"};
        QTest::newRow("a minus") << "-减号" << QStringList{"C++ 笔记"};
        QTest::newRow("parentheses") << "(括号)" << QStringList{"C++ 笔记"};
        QTest::newRow("symbols after a word") << "C++" << QStringList{"C++ 笔记"};
        QTest::newRow("an asterisk") << "*" << QStringList();
        QTest::newRow("a decoded entity") << "&" << QStringList{"Rain in Chengdu"};
        QTest::newRow("nothing found") << "不存在" << QStringList();
        QTest::newRow("a script's text is not text") << "脚本" << QStringList();
        QTest::newRow("nothing typed") << "  " << QStringList{"重庆的雾", "Rain in Chengdu", "C++ 笔记", "雾都",
                                                              "庆祝",     "Trainspotting"};
    }
    void searchFindsWhatIsWritten()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        EntryStore store(path_, clock());
        store.record(
            kFeed,
            {
                {"a", "重庆的雾", "", "", "<p>山城的早晨</p>"},
                {"b", "Rain in Chengdu", "", "", "<p>成都下雨了, it's raining &amp; pouring</p>"},
                {"c", "C++ 笔记", "", "", "<p>模板&lt;typename T&gt; 和 \"引号\" AND NEAR(x) -减号 (括号)</p>"},
                {"d", "雾都", "", "", "<div>伦敦<br>重 庆</div>"},
                {"e", "庆祝", "", "", "<script>重庆 脚本</script><p>节日</p>"},
                {"f", "Trainspotting", "", "", "<b>重</b>庆火锅"},
            });
        QVERIFY(store.finishArchiving());
        ArchiveQuery query;
        query.text = typed;
        QCOMPARE(AllTitles(store, query), found);
        QVERIFY(!store.takeProblem());
    }

    // Where the search's terms stand in a title, for drawing them.
    void theTermsCanBeHighlighted_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<TextRange>>("ranges");
        QTest::newRow("Chinese and a word") << "重庆 RAIN"
                                            << "重庆的雾 in Rain, rain" << QList<TextRange>{{0, 2}, {8, 4}, {14, 4}};
        QTest::newRow("overlapping terms join") << "重庆 庆的"
                                                << "重庆的雾" << QList<TextRange>{{0, 3}};
        QTest::newRow("a word only where a word begins") << "rain"
                                                         << "train rain" << QList<TextRange>{{6, 4}};
        QTest::newRow("nothing") << "雾"
                                 << "rain" << QList<TextRange>();
    }
    void theTermsCanBeHighlighted()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QList<TextRange>, ranges);
        QCOMPARE(SearchTerms(typed).rangesIn(text), ranges);
    }

    // Many entries: the pages follow one another, and a search that checks
    // each entry found goes on where the last page stopped.
    void pagesFollowOneAnother()
    {
        EntryStore store(path_, clock());
        QList<SeenEntry> entries;
        QStringList expected;
        for (int n = 0; n < 300; ++n) {
            const QString title = QStringLiteral("日志%1").arg(n);
            entries.append({QString::number(n), title, "", "", n % 3 ? "<p>晴天</p>" : "<p>重庆的雾</p>"});
            if (n % 3 == 0)
                expected << title;
        }
        store.record(kFeed, entries);
        QVERIFY(store.finishArchiving());
        ArchiveQuery query;
        query.text = QStringLiteral("庆的雾");
        QCOMPARE(AllTitles(store, query, 7), expected);
    }

    // Each mark answers with what the window redraws.
    void marksAnswerAtOnce()
    {
        EntryStore store(path_, clock());
        const RecordedFeed recorded = store.record(kFeed, {{"a", "A"}, {"b", "B"}, {"c", "C"}});
        const EntryId a = recorded.ids.at(0), b = recorded.ids.at(1);
        QVERIFY(a > 0 && b > 0 && a > b);

        MarkAnswer answer = store.markRead(a);
        QVERIFY(answer.found);
        QCOMPARE(answer.marks, (EntryMarks{true, false}));
        QCOMPARE(answer.unreadCount, 2);
        QCOMPARE(store.markRead(a).unreadCount, 2); // read already
        answer = store.star(b);
        QCOMPARE(answer.marks, (EntryMarks{false, true}));
        QCOMPARE(answer.unreadCount, 2);
        answer = store.markUnread(a);
        QCOMPARE(answer.marks, (EntryMarks{false, false}));
        QCOMPARE(answer.unreadCount, 3);
        store.markAllRead(kFeed);
        QCOMPARE(store.unreadCount(kFeed), 0);
        answer = store.unstar(b);
        QCOMPARE(answer.marks, (EntryMarks{true, false}));
        QCOMPARE(answer.unreadCount, 0);
        QVERIFY(!store.markRead(999999).found);

        const std::optional<ArchivedEntry> entry = store.entry(b);
        QVERIFY(entry);
        QCOMPARE(entry->line.marks, (EntryMarks{true, false}));
        QCOMPARE(entry->line.feed, kFeed);
        QCOMPARE(entry->line.firstSeen, now_);
        QCOMPARE(ValueOf(path_,
                         QStringLiteral("SELECT count(*) FROM feeds WHERE unread != (SELECT count(*) FROM "
                                        "entries WHERE feed = feeds.id AND read_at IS NULL)"))
                     .toInt(),
                 0);
    }

    // The archive's filters: one feed, the feeds no longer watched, unread,
    // starred.
    void theArchiveIsFiltered_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<bool>("starredOnly");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("all") << int(FeedScope::All) << false << false << QStringList{"y2", "y1", "x2", "x1"};
        QTest::newRow("one feed") << int(FeedScope::One) << false << false << QStringList{"x2", "x1"};
        QTest::newRow("no longer watched") << int(FeedScope::Unwatched) << false << false << QStringList{"y2", "y1"};
        QTest::newRow("unread") << int(FeedScope::All) << true << false << QStringList{"y2", "y1", "x2"};
        QTest::newRow("starred") << int(FeedScope::All) << false << true << QStringList{"y1", "x1"};
        QTest::newRow("one feed, starred, unread") << int(FeedScope::One) << true << true << QStringList();
    }
    void theArchiveIsFiltered()
    {
        QFETCH(int, scope);
        QFETCH(bool, unreadOnly);
        QFETCH(bool, starredOnly);
        QFETCH(QStringList, found);
        EntryStore store(path_, clock());
        store.setWatchedFeeds({kFeed});
        const RecordedFeed x = store.record(kFeed, {{"2", "x2"}, {"1", "x1"}});
        const RecordedFeed y = store.record(kOtherFeed, {{"2", "y2"}, {"1", "y1"}});
        store.markRead(x.ids.at(1));
        store.star(x.ids.at(1));
        store.star(y.ids.at(1));
        ArchiveQuery query;
        query.scope = FeedScope(scope);
        query.feed = kFeed;
        query.unreadOnly = unreadOnly;
        query.starredOnly = starredOnly;
        QCOMPARE(AllTitles(store, query), found);
    }

    // An entry whole, and what is kept of its feed besides.
    void anEntryAndItsFeedAreKept()
    {
        EntryStore store(path_, clock());
        const QString body = QStringLiteral("<p>今天去了<b>重庆</b>。</p>").repeated(50);
        const RecordedFeed recorded = store.record(
            kFeed,
            {{"k", "标题", "http://user.example/1", "Mon, 02 Jan 2026 03:04:05 +0800", body}, {"n", "没有正文"}});
        QVERIFY(store.finishArchiving());
        store.setFeedTitle(kFeed, QStringLiteral("小明的日志"));
        store.setFetchValidators(kFeed, {QStringLiteral("\"v1\""), QStringLiteral("Mon, 02 Jan 2026 03:04:05 GMT")});
        const std::optional<ArchivedEntry> entry = store.entry(recorded.ids.at(0));
        QVERIFY(entry);
        QCOMPARE(entry->line.title, QStringLiteral("标题"));
        QCOMPARE(entry->line.feedTitle, QStringLiteral("小明的日志"));
        QCOMPARE(entry->link, QStringLiteral("http://user.example/1"));
        QCOMPARE(entry->line.published, QStringLiteral("Mon, 02 Jan 2026 03:04:05 +0800"));
        // The archive's lines carry the date too, for the list to show.
        const QList<ArchiveLine> lines = store.archive({}).lines;
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const ArchiveLine &listed) { return listed.id == recorded.ids.at(0); });
        QVERIFY(line != lines.end());
        QCOMPARE(line->published, entry->line.published);
        QCOMPARE(entry->bodyState, BodyState::Kept);
        QCOMPARE(entry->body, body);
        QCOMPARE(store.entry(recorded.ids.at(1))->bodyState, BodyState::NotYetFetched);
        // The title as last seen: the same again, then a new one.
        store.setFeedTitle(kFeed, QStringLiteral("小明的日志"));
        store.setFeedTitle(kFeed, QStringLiteral("小明的新日志"));
        QCOMPARE(store.entry(recorded.ids.at(0))->line.feedTitle, QStringLiteral("小明的新日志"));
        store.setFeedTitle(kOtherFeed, QStringLiteral("小红的日志"));
        QCOMPARE(store.fetchValidators(),
                 (QHash<QString, FetchValidators>{
                     {kFeed, {QStringLiteral("\"v1\""), QStringLiteral("Mon, 02 Jan 2026 03:04:05 GMT")}}}));
        // Packed: the body's repetitions cost little.
        QVERIFY(ValueOf(path_, QStringLiteral("SELECT length(body) FROM bodies")).toInt() < body.toUtf8().size() / 10);

        // A later recording gives the entry without body its body; the one
        // kept stays as it was.
        store.record(kFeed,
                     {{"k", "标题", "", "", QStringLiteral("<p>另一个正文</p>")},
                      {"n", "没有正文", "", "", QStringLiteral("<p>后来的正文</p>")}});
        QVERIFY(store.finishArchiving());
        QCOMPARE(store.entry(recorded.ids.at(0))->body, body);
        QCOMPARE(store.entry(recorded.ids.at(1))->body, QStringLiteral("<p>后来的正文</p>"));
        ArchiveQuery query;
        query.text = QStringLiteral("后来");
        QCOMPARE(AllTitles(store, query), QStringList{"没有正文"});
    }

    // Once the store has bodies enough, a dictionary is trained on them and
    // later bodies are packed with it; every body reads back as given, by
    // this store and by one opened later.
    void bodiesArePackedWithTheStoresOwnDictionary()
    {
        const auto bodyOf = [](int n) {
            return QStringLiteral("<p>今天和朋友去吃了重庆火锅，第%1次。</p><p>晚上回家写日志。</p>").arg(n);
        };
        QList<SeenEntry> entries;
        const int count = int(BodyPacker::kTrainingBodies) + 100;
        for (int n = 0; n < count; ++n)
            entries.append({QString::number(n), QStringLiteral("第%1篇").arg(n), "", "", bodyOf(n)});
        QList<EntryId> ids;
        {
            EntryStore store(path_, clock());
            ids = store.record(kFeed, entries.mid(0, int(BodyPacker::kTrainingBodies))).ids;
            QVERIFY(store.finishArchiving());
            ids += store.record(kFeed, entries).ids.mid(BodyPacker::kTrainingBodies);
            QVERIFY(store.finishArchiving());
            QCOMPARE(store.entry(ids.back())->body, bodyOf(count - 1));
        }
        QCOMPARE(ValueOf(path_, QStringLiteral("SELECT count(*) FROM dictionaries")).toInt(), 1);
        const int packedAlone =
            ValueOf(path_, QStringLiteral("SELECT length(body) FROM bodies WHERE id = %1").arg(ids.at(0))).toInt();
        const int packedWithDictionary =
            ValueOf(path_, QStringLiteral("SELECT length(body) FROM bodies WHERE id = %1").arg(ids.back())).toInt();
        QVERIFY2(packedWithDictionary * 2 < packedAlone,
                 qPrintable(QStringLiteral("%1 against %2").arg(packedWithDictionary).arg(packedAlone)));
        EntryStore store(path_, clock());
        QCOMPARE(store.entry(ids.at(0))->body, bodyOf(0));
        QCOMPARE(store.entry(ids.back())->body, bodyOf(count - 1));
        ArchiveQuery query;
        query.text = QStringLiteral("火锅 第%1次").arg(count - 1);
        QCOMPARE(AllTitles(store, query), QStringList{QStringLiteral("第%1篇").arg(count - 1)});
    }

    // A body past 1 MiB is kept cut there, between characters.
    void aLargeBodyIsKeptCut()
    {
        EntryStore store(path_, clock());
        const QString body =
            QStringLiteral("<p>") + QStringLiteral("重庆的雾").repeated(100000) + QStringLiteral("</p>");
        QVERIFY(body.toUtf8().size() > kMaxBodyBytes);
        const RecordedFeed recorded = store.record(kFeed, {{"k", "长文", "", "", body}});
        QVERIFY(store.finishArchiving());
        const std::optional<ArchivedEntry> entry = store.entry(recorded.ids.at(0));
        QCOMPARE(entry->bodyState, BodyState::Cut);
        QVERIFY(entry->body.toUtf8().size() <= kMaxBodyBytes);
        QVERIFY(entry->body.toUtf8().size() > kMaxBodyBytes - 3);
        QVERIFY(body.startsWith(entry->body));
    }

    // Past its ceiling the store drops bodies, the oldest read and
    // unstarred first; titles, marks and starred bodies stay.
    void theCeilingDropsOldReadBodiesFirst()
    {
        StoreLimits limits;
        limits.ceilingBytes = 1024 * 1024;
        EntryStore store(path_, clock(), limits);
        // 60 entries of 40 KB that pack to about 25 KB: 1.5 MB in all.
        QList<EntryId> ids;
        for (int n = 0; n < 60; ++n) {
            const RecordedFeed recorded = store.record(
                kFeed, {{QString::number(n), QStringLiteral("第%1篇").arg(n), "", "", PictureBody(40000, quint32(n))}});
            ids << recorded.ids.at(0);
            if (n < 40 && n % 2 == 0)
                store.markRead(ids.back());
            if (n == 0)
                store.star(ids.back());
            QVERIFY(store.finishArchiving());
        }
        const auto state = [&](int n) { return store.entry(ids.at(n))->bodyState; };
        QCOMPARE(state(0), BodyState::Kept);         // starred
        QCOMPARE(state(2), BodyState::NoLongerKept); // read, old
        QCOMPARE(state(59), BodyState::Kept);        // the newest
        int dropped = 0, readKept = 0, unreadDropped = 0;
        for (int n = 1; n < 60; ++n) {
            const bool read = n < 40 && n % 2 == 0;
            dropped += state(n) == BodyState::NoLongerKept;
            readKept += read && state(n) != BodyState::NoLongerKept;
            unreadDropped += !read && state(n) == BodyState::NoLongerKept;
        }
        QVERIFY(dropped > 0);
        // Unread bodies went only once no read one was left.
        QVERIFY2(readKept == 0 || unreadDropped == 0,
                 qPrintable(QStringLiteral("%1 %2").arg(readKept).arg(unreadDropped)));
        const qint64 used = ValueOf(path_,
                                    QStringLiteral("SELECT (page_count - freelist_count) * page_size "
                                                   "FROM pragma_page_count, pragma_freelist_count, "
                                                   "pragma_page_size"))
                                .toLongLong();
        QVERIFY2(used <= limits.ceilingBytes + 64 * 1024, qPrintable(QString::number(used)));
        // The titles stay, and are found.
        const std::optional<ArchivedEntry> entry = store.entry(ids.at(2));
        QCOMPARE(entry->line.title, QStringLiteral("第2篇"));
        QCOMPARE(entry->body, QString());
        ArchiveQuery query;
        query.text = QStringLiteral("第2篇"); // a number is a word: 第20篇 to 第29篇 match too
        QVERIFY(AllTitles(store, query, 20).contains(QStringLiteral("第2篇")));
    }

    // The entries of a feed no longer watched stay 30 days, then go when the
    // store opens; starred ones stay, and so do watched feeds'.
    void unwatchedFeedsArePrunedAfterThirtyDays()
    {
        EntryId starred = 0;
        {
            EntryStore store(path_, clock());
            store.setWatchedFeeds({kFeed, kOtherFeed});
            store.record(kFeed, {{"a", "A", "", "", "<p>正文</p>"}});
            const RecordedFeed other = store.record(kOtherFeed, {{"b", "B", "", "", "<p>正文</p>"}, {"c", "C"}});
            starred = other.ids.at(1);
            store.star(starred);
            now_ = now_.addDays(1);
            store.setWatchedFeeds({kFeed});
        }
        const auto titles = [&] {
            EntryStore store(path_, clock());
            store.finishArchiving();
            return AllTitles(store, {});
        };
        now_ = now_.addDays(29);
        QCOMPARE(titles(), (QStringList{"B", "C", "A"}));
        now_ = now_.addDays(1).addSecs(1);
        QCOMPARE(titles(), (QStringList{"C", "A"}));
        // What left the store left the index and the bodies too.
        QCOMPARE(ValueOf(path_, QStringLiteral("SELECT count(*) FROM bodies")).toInt(), 1);
        QCOMPARE(ValueOf(path_, QStringLiteral("SELECT count(*) FROM dropped")).toInt(), 0);
    }

    // A store of the version before: its marks and counts stay, its titles
    // are found, and its entries get their bodies when their feed is
    // recorded again.
    void aSecondVersionStoreIsBroughtUpToDate()
    {
        const QString longKey = QStringLiteral("http://user.example/") + QStringLiteral("很长").repeated(200);
        {
            const QString name = QStringLiteral("second-version");
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            database.setDatabaseName(path_);
            QVERIFY(database.open());
            QSqlQuery query(database);
            for (const char *statement :
                 {"PRAGMA journal_mode = WAL",
                  "CREATE TABLE feeds (id INTEGER PRIMARY KEY, address TEXT NOT NULL UNIQUE)",
                  "CREATE TABLE entries (feed INTEGER NOT NULL REFERENCES feeds (id), hash INTEGER NOT NULL, "
                  "key TEXT NOT NULL, title TEXT NOT NULL, first_seen INTEGER NOT NULL, read_at INTEGER, "
                  "PRIMARY KEY (feed, hash)) WITHOUT ROWID",
                  "ALTER TABLE feeds ADD COLUMN unread INTEGER NOT NULL DEFAULT 0",
                  "INSERT INTO feeds VALUES (1, 'http://feeds.example/1', 2)",
                  "INSERT INTO entries VALUES (1, 11, 'x', '旧的重庆', 1000, NULL), (1, 12, 'y', 'Y', 2000, 3000)",
                  "PRAGMA user_version = 2"})
                QVERIFY2(query.exec(QString::fromUtf8(statement)), qPrintable(query.lastError().text()));
            QSqlQuery insert(database);
            QVERIFY(insert.prepare(QStringLiteral("INSERT INTO entries VALUES (1, ?, ?, '长', 3000, NULL)")));
            insert.addBindValue(EntryHash(longKey));
            insert.addBindValue(longKey);
            QVERIFY(insert.exec());
            QVERIFY(QSqlQuery(database).exec(QStringLiteral("UPDATE feeds SET unread = 2")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("second-version"));

        EntryStore store(path_, clock());
        QVERIFY(!store.takeProblem());
        QCOMPARE(store.unreadCounts(), (QHash<QString, int>{{kFeed, 2}}));
        QVERIFY(store.finishArchiving());
        ArchiveQuery query;
        query.text = QStringLiteral("重庆");
        const ArchivePage found = store.archive(query);
        QCOMPARE(TitlesOf(found), QStringList{"旧的重庆"});
        QCOMPARE(store.entry(found.lines.at(0).id)->bodyState, BodyState::NotYetFetched);
        QCOMPARE(AllTitles(store, {}), (QStringList{"长", "Y", "旧的重庆"}));
        QVERIFY(ValueOf(path_, QStringLiteral("SELECT max(length(CAST(key AS BLOB))) FROM entries")).toInt() <= 256);

        const RecordedFeed recorded =
            store.record(kFeed, {{"x", "旧的重庆", "", "", "<p>雾</p>"}, {"y", "Y"}, {longKey, "长"}});
        QCOMPARE(recorded.newKeys, QStringList());
        QCOMPARE(recorded.unread, (QList<bool>{true, false, true}));
        QVERIFY(store.finishArchiving());
        QCOMPARE(store.entry(recorded.ids.at(0))->body, QStringLiteral("<p>雾</p>"));
        query.text = QStringLiteral("雾");
        QCOMPARE(AllTitles(store, query), QStringList{"旧的重庆"});
    }

    // A disk that refuses writes costs the archive, never the marks'
    // answers; they are written once it can be.
    void aStoreThatCannotBeWrittenKeepsTheMarks()
    {
        EntryStore store(path_, clock());
        const RecordedFeed recorded = store.record(kFeed, {{"a", "A"}, {"b", "B"}});
        QVERIFY(store.finishArchiving());
        Immutable refuse({path_, path_ + QStringLiteral("-wal")});
        if (!refuse.done())
            QSKIP("the file system has no immutable files");

        const RecordedFeed later = store.record(kFeed, {{"c", "C", "", "", "<p>新的</p>"}, {"a", "A"}, {"b", "B"}});
        QCOMPARE(later.unread, (QList<bool>{true, true, true}));
        QCOMPARE(later.unreadCount, 3);
        QCOMPARE(store.markRead(recorded.ids.at(0)).unreadCount, 2);
        QCOMPARE(store.unreadCounts(), (QHash<QString, int>{{kFeed, 2}}));
        QVERIFY(store.available());
        const std::optional<Error> problem = store.takeProblem();
        QVERIFY(problem);
        QCOMPARE(problem->kind(), Error::Kind::File);

        refuse.undo();
        now_ = now_.addMSecs(EntryStore::kLastBackOffMs);
        store.markRead(QStringLiteral("nothing"), QStringLiteral("nothing"));
        QCOMPARE(ValueOf(path_, QStringLiteral("SELECT unread FROM feeds")).toInt(), 2);
        QCOMPARE(ValueOf(path_, QStringLiteral("SELECT count(*) FROM entries")).toInt(), 3);
        QVERIFY(store.finishArchiving());
        QVERIFY(!store.takeProblem());
    }

private:
    // Makes files immutable, as a disk remounted read-only, while it lives.
    class Immutable {
    public:
        explicit Immutable(const QStringList &paths) : paths_(paths)
        {
            for (const QString &path : paths_)
                done_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        }
        ~Immutable() { undo(); }
        bool done() const { return done_; }
        void undo()
        {
            for (const QString &path : paths_)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        }

    private:
        QStringList paths_;
        bool done_ = false;
    };

    Clock clock()
    {
        return [this] { return now_; };
    }

    std::unique_ptr<QTemporaryDir> work_;
    QString path_;
    QDateTime now_;
};

QTEST_GUILESS_MAIN(ArchiveTest)
#include "archive_test.moc"
