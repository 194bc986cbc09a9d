// The read-state store on a file of its own: what it keeps, what a later
// recording finds, the counts; a store of the first version brought up to
// date; damaged files moved aside and unusable places; two stores on one
// file; where the store lives and who may read it.

#include "Environment.h"
#include "core/Error.h"
#include "store/EntryHash.h"
#include "store/EntryStore.h"
#include "store/EntryStorePath.h"
#include "store/Schema.h"
#include "store/SqlConnection.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tovrel;

namespace {

// The rows a statement gives, read from the file as another program would,
// beside any store open on it.
QList<QVariantList> Rows(const QString &path, const QString &statement)
{
    // Qt keeps connections in a registry by name, and adding a name already in use replaces the
    // older connection. Counting up gives every call a name of its own: entry-store-test-0,
    // entry-store-test-1 and so on.
    static int connections = 0;
    const QString name = QStringLiteral("entry-store-test-%1").arg(connections++);
    QList<QVariantList> result;
    {
        // The handle and its queries live in this inner block so that they are gone before
        // removeDatabase() below. Qt warns that a connection is still in use, and its queries stop
        // working, when it is removed under a living handle.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        if (!database.open())
            qFatal("cannot open %s", qPrintable(path));
        // Qt's SQLite driver runs one statement for each exec(), so a script is cut at its
        // semicolons. The cut knows nothing of quoting: a semicolon inside a literal or a trigger
        // body would split the statement there.
        for (const QString &part : statement.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QSqlQuery query(database);
            if (!query.exec(part))
                qFatal("%s: %s", qPrintable(part), qPrintable(query.lastError().text()));
            while (query.next()) {
                QVariantList row;
                for (int column = 0; column < query.record().count(); ++column)
                    row << query.value(column);
                result << row;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// The first column of the first row. No row at all gives a null QVariant, whose toInt() is 0, so a
// caller that compares with 0 can't tell a missing row from a zero.
QVariant ValueOf(const QString &path, const QString &statement)
{
    const QList<QVariantList> found = Rows(path, statement);
    return found.isEmpty() ? QVariant() : found.first().value(0);
}

// Whether a value read is the one expected, an SQL NULL a null QVariant.
bool Same(const QVariant &read, const QVariant &expected)
{
    // The condition is the whole "either is null": then the two are the same just when both are. A
    // plain == won't do, as an SQL NULL may come back as a null that carries a type, unlike a bare
    // QVariant(). In Qt 6 a QVariant holding a null QString is not null itself, so an expected
    // QString() goes to the == and matches an empty title.
    return read.isNull() || expected.isNull() ? read.isNull() == expected.isNull() : read == expected;
}

// Entries in the order of the keys, doubles included, each with a title made from its key: "a"
// gets "标题 a". A test can thus name entries by key alone and still pass text beyond ASCII through
// the store.
QList<SeenEntry> EntriesOf(const QStringList &keys)
{
    QList<SeenEntry> entries;
    for (const QString &key : keys)
        entries.append({key, QStringLiteral("标题 ") + key});
    return entries;
}

// A file that can't be opened gives a marker rather than no bytes, so that a missing file is told
// from an empty one when the contents are compared.
QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces whatever the file held, as WriteOnly truncates. A failure ends the whole run with
// qFatal(), because a QVERIFY in a helper would only return from the helper and let the test go on
// with a wrong file.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Overwrites one page of a database file with what no page holds.
void GarblePage(const QString &path, int page, int from = 0)
{
    // The page size is asked of SQLite before anything is overwritten, while the file can still be
    // read. SQLite counts pages from 1, so page 2 of a file with 4096-byte pages begins at byte
    // 4096, and a nonzero from spares that many bytes at the page's start.
    const int pageSize = ValueOf(path, QStringLiteral("PRAGMA page_size")).toInt();
    QFile file(path);
    // ReadWrite leaves the other pages in place; WriteOnly would empty the file first.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(qint64(page - 1) * pageSize + from))
        qFatal("cannot open %s", qPrintable(path));
    // Shorter by from, so that the write ends with the page and doesn't reach the next one.
    file.write(QByteArray(pageSize - from, '\xa5'));
}

// Another connection holding the store's write lock while it lives, as
// another copy of the program writing at length.
class HeldBusy {
public:
    // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first write
    // and hold nobody up. With a write-ahead log, other connections can still read meanwhile. The
    // connection's name is fixed, so only one of these may live at a time.
    explicit HeldBusy(const QString &path)
    {
        database_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("held-busy"));
        database_.setDatabaseName(path);
        if (!database_.open() || !QSqlQuery(database_).exec(QStringLiteral("BEGIN IMMEDIATE")))
            qFatal("cannot hold %s", qPrintable(path));
    }
    ~HeldBusy()
    {
        // Nothing was written under the lock, so the rollback just lets it go and leaves the
        // file's contents as they were.
        QSqlQuery(database_).exec(QStringLiteral("ROLLBACK"));
        database_.close();
        // The member would outlive this body, so it is emptied by hand: no handle may be left when
        // the connection is removed.
        database_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("held-busy"));
    }

private:
    QSqlDatabase database_;
};

// The bytes of the store's write-ahead log.
qint64 LogBytes(const QString &path)
{
    return QFileInfo(path + QStringLiteral("-wal")).size();
}

// The permission bits with set-id and sticky bits, or -1 when stat() fails, so that a file that
// isn't there matches no expected mode. Links are followed.
int ModeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

} // namespace

class EntryStoreTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each of its data rows, so no
    // row sees the files or the time of another.
    void init()
    {
        // Replacing the pointer destroys the folder of the test before, and its files with it. The
        // stores of that test were locals and are closed by then.
        work_ = std::make_unique<QTemporaryDir>();
        QVERIFY(work_->isValid());
        path_ = work_->filePath(QStringLiteral("entries.sqlite"));
        // A fixed time makes the names of damaged files foreseeable: this one becomes the
        // 20260102-030405 that aDamagedFileIsMovedAside() looks for.
        now_ = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    }

    // What a recording finds against what was recorded and read before.
    void aRecordingFindsTheNewAndTheUnread_data()
    {
        // Kept apart from the list of earlier keys because a feed recorded with no entries is
        // known all the same, which an empty list alone couldn't express.
        QTest::addColumn<bool>("recordedBefore");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("read"); // marked read after that
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("firstTime");
        QTest::addColumn<QStringList>("newKeys");
        // One answer for each key given, in the same order, whereas the count after it covers the
        // whole feed, listed or not.
        QTest::addColumn<QList<bool>>("unread");
        QTest::addColumn<int>("unreadCount");
        QTest::newRow("first time") << false << QStringList() << QStringList() << QStringList{"c", "a", "b"} << true
                                    << QStringList{"c", "a", "b"} << QList<bool>{true, true, true} << 3;
        // This row and the next differ only in whether the feed was recorded before: being known
        // hangs on the recording, not on having entries.
        QTest::newRow("first time, no entries")
            << false << QStringList() << QStringList() << QStringList() << true << QStringList() << QList<bool>() << 0;
        QTest::newRow("again, no entries")
            << true << QStringList() << QStringList() << QStringList() << false << QStringList() << QList<bool>() << 0;
        QTest::newRow("all known") << true << QStringList{"a", "b"} << QStringList{"a"} << QStringList{"b", "a"}
                                   << false << QStringList() << QList<bool>{true, false} << 1;
        // Of a, b and c, b is read; d and e come new. Unread are then a, c, d and e, so the count
        // is 4 although the list shows only three true: c is unread but not listed this time.
        QTest::newRow("new among known") << true << QStringList{"a", "b", "c"} << QStringList{"b"}
                                         << QStringList{"d", "b", "a", "e"} << false << QStringList{"d", "e"}
                                         << QList<bool>{true, false, true, true} << 4;
        // Entries the feed no longer lists stay in the store and stay unread, so the count is 2
        // for an empty listing.
        QTest::newRow("known ones gone from the feed") << true << QStringList{"a", "b"} << QStringList()
                                                       << QStringList() << false << QStringList() << QList<bool>() << 2;
        // The double is new once and counted once, but still gets its own place in the answer, so
        // that unread can be read by the position of the key.
        QTest::newRow("a key given twice") << false << QStringList() << QStringList() << QStringList{"a", "b", "a"}
                                           << true << QStringList{"a", "b"} << QList<bool>{true, true, true} << 2;
        // Keys are compared exactly, without folding case or trimming. Only "a" itself is known
        // and read; "A" and "a " are two new entries.
        QTest::newRow("keys differ in case and space")
            << true << QStringList{"a"} << QStringList{"a"} << QStringList{"a", "A", "a "} << false
            << QStringList{"A", "a "} << QList<bool>{false, true, true} << 2;
    }
    void aRecordingFindsTheNewAndTheUnread()
    {
        QFETCH(bool, recordedBefore);
        QFETCH(QStringList, before);
        QFETCH(QStringList, read);
        QFETCH(QStringList, keys);
        QFETCH(bool, firstTime);
        QFETCH(QStringList, newKeys);
        QFETCH(QList<bool>, unread);
        QFETCH(int, unreadCount);
        EntryStore store(path_, clock());
        const QString feed = QStringLiteral("http://feeds.example/1");
        // Done for an empty list too: that is what makes the "again, no entries" row a second
        // recording.
        if (recordedBefore)
            store.record(feed, EntriesOf(before));
        for (const QString &key : read)
            store.markRead(feed, key);

        const RecordedFeed recorded = store.record(feed, EntriesOf(keys));
        QCOMPARE(recorded.firstTime, firstTime);
        QCOMPARE(recorded.newKeys, newKeys);
        QCOMPARE(recorded.unread, unread);
        QCOMPARE(recorded.unreadCount, unreadCount);
        // The count given with a recording and the one asked for on its own must agree.
        QCOMPARE(store.unreadCount(feed), unreadCount);
        QVERIFY(store.available());
        QVERIFY(!store.takeProblem());
    }

    // Keys and titles as they were given, the time each entry was first
    // seen and the time it was read.
    void keysTitlesAndTimesAreKept()
    {
        // The third key holds both kinds of quote, a semicolon, a line break and a character
        // outside the first Unicode plane, and would break a statement it was pasted into. Its
        // title is a null QString, which must come back as empty text and not as NULL.
        const QList<SeenEntry> entries{
            {QStringLiteral("http://user.qzone.qq.com/10001/blog/1288888888"), QStringLiteral("春天来了")},
            {QStringLiteral("今天天气真好2011-05-01 10:00:00"), QStringLiteral("今天天气真好")},
            {QStringLiteral("guid \"quoted\" 'single'; DROP TABLE entries;\n😀"), QString()},
        };
        const QString feed = QStringLiteral("http://feeds.example/cgi-bin/cgi_rss_out?uin=10001");
        EntryStore store(path_, clock());
        const qint64 firstSeen = now_.toMSecsSinceEpoch();
        // Only the first two at first. The third joins a minute later, so the second recording has
        // to add one entry and leave the first_seen of the others alone.
        store.record(feed, entries.mid(0, 2));
        now_ = now_.addSecs(60);
        store.record(feed, entries);
        now_ = now_.addSecs(60);
        // Two minutes after the first recording. The second marking comes at three minutes and
        // must not replace this time.
        const qint64 readAt = now_.toMSecsSinceEpoch();
        store.markRead(feed, entries.at(1).key);
        now_ = now_.addSecs(60);
        store.markRead(feed, entries.at(1).key); // read already: the first time stays

        // The first two entries share their first_seen, so the key settles their order: by bytes
        // "h" comes before "今", which is the order expected below.
        const QList<QVariantList> kept = Rows(path_,
                                              QStringLiteral("SELECT f.address, e.key, e.title, e.first_seen, "
                                                             "e.read_at FROM entries e JOIN feeds f "
                                                             "ON f.id = e.feed ORDER BY e.first_seen, e.key"));
        // Times are milliseconds since the epoch, so the minute before the third entry shows as
        // 60000.
        const QList<QVariantList> expected{
            {feed, entries.at(0).key, entries.at(0).title, firstSeen, QVariant()},
            {feed, entries.at(1).key, entries.at(1).title, firstSeen, readAt},
            {feed, entries.at(2).key, QString(), firstSeen + 60000, QVariant()},
        };
        // Checked first, so that the loops below stay within both lists. The cells are then
        // compared one by one through Same(), for the sake of the NULLs, and a failure names its
        // row and column.
        QCOMPARE(kept.size(), expected.size());
        for (qsizetype row = 0; row < kept.size(); ++row)
            for (qsizetype column = 0; column < expected.at(row).size(); ++column)
                QVERIFY2(Same(kept.at(row).at(column), expected.at(row).at(column)),
                         qPrintable(QStringLiteral("row %1, column %2: %3")
                                        .arg(row)
                                        .arg(column)
                                        .arg(kept.at(row).at(column).toString())));
        QCOMPARE(store.unreadCount(feed), 2);
    }

    // The counts of each feed; marking read a feed, an entry or a feed that
    // were never recorded changes nothing.
    void unreadCountsOfEveryFeed()
    {
        EntryStore store(path_, clock());
        const QString a = QStringLiteral("feed a"), b = QStringLiteral("feed b"), c = QStringLiteral("feed c");
        // The three feeds share keys on purpose: a mark belongs to a feed and a key together, so
        // reading "1" in feed b must leave "1" unread in the other two.
        store.record(a, EntriesOf({"1", "2", "3"}));
        store.record(b, EntriesOf({"1", "2"}));
        store.record(c, EntriesOf({"1"}));
        store.markAllRead(b);
        store.markRead(a, QStringLiteral("2"));
        store.markRead(a, QStringLiteral("never listed"));
        store.markRead(QStringLiteral("never recorded"), QStringLiteral("1"));
        store.markAllRead(QStringLiteral("never recorded either"));
        // Feed a has three entries less one read. Feed b, with nothing unread, is left out of the
        // hash rather than listed with 0, so a caller must take a missing feed as 0.
        QCOMPARE(store.unreadCounts(), (QHash<QString, int>{{a, 2}, {c, 1}}));
        QCOMPARE(store.unreadCount(b), 0);
        QCOMPARE(store.unreadCount(QStringLiteral("never recorded")), 0);

        // Read all, then the feed lists one more: only that one is unread.
        store.markAllRead(a);
        const RecordedFeed recorded = store.record(a, EntriesOf({"4", "3", "2", "1"}));
        QCOMPARE(recorded.unread, (QList<bool>{true, false, false, false}));
        QCOMPARE(recorded.unreadCount, 1);
        QCOMPARE(store.unreadCounts(), (QHash<QString, int>{{a, 1}, {c, 1}}));
        // The marks of the entries themselves, over all feeds: "4" of feed a and "1" of feed c.
        // They must add up to the counts the store gave just above.
        QCOMPARE(ValueOf(path_, QStringLiteral("SELECT count(*) FROM entries WHERE read_at IS NULL")).toInt(), 2);
    }

    // The hash is written into stores: the same key must give the same
    // number in every version of the program.
    void theKeyHashNeverChanges_data()
    {
        QTest::addColumn<QString>("key");
        // Signed, as SQLite's integers are signed 64-bit numbers; about half of such hashes come
        // out negative.
        QTest::addColumn<qint64>("hash");
        QTest::newRow("empty") << QString() << Q_INT64_C(-3658130687299709629);
        QTest::newRow("a") << "a" << Q_INT64_C(-5092637484647334231);
        // Differs from the row above, so the hash takes the key by its length and doesn't stop at
        // a zero unit.
        QTest::newRow("a and a zero unit") << QStringLiteral("a").append(QChar(0)) << Q_INT64_C(-4117563489334624669);
        QTest::newRow("link") << "http://user.qzone.qq.com/10001/blog/1288888888" << Q_INT64_C(3702353319968273949);
        QTest::newRow("title and date") << "今天天气真好2011-05-01 10:00:00" << Q_INT64_C(-2771537052332250422);
        // One character but two UTF-16 units in a QString, so this row pins how a surrogate pair
        // enters the hash.
        QTest::newRow("beyond the first plane") << "😀" << Q_INT64_C(7732968563491899617);
    }
    void theKeyHashNeverChanges()
    {
        QFETCH(QString, key);
        QFETCH(qint64, hash);
        QCOMPARE(EntryHash(key), hash);
    }

    // A store of the first version, written by hand, opens with its marks
    // and its counts.
    void aFirstVersionStoreIsBroughtUpToDate()
    {
        // The hash as decimal text, ready to stand in the SQL below, where it is half of the
        // primary key. The key is read as UTF-8.
        const auto hashOf = [](const char *key) { return QString::number(EntryHash(QString::fromUtf8(key))); };
        // Feed a has x and z unread and y read, feed b has x read, feed c has y unread: hence the
        // counts 2, none and 1 further down. arg() fills every %1 and %2, so an entry with the
        // same key has the same hash in each feed. The version number is written last, when the
        // tables are complete.
        Rows(path_,
             QStringLiteral("PRAGMA journal_mode = WAL;"
                            "CREATE TABLE feeds (id INTEGER PRIMARY KEY, address TEXT NOT NULL UNIQUE);"
                            "CREATE TABLE entries (feed INTEGER NOT NULL REFERENCES feeds (id), "
                            "hash INTEGER NOT NULL, key TEXT NOT NULL, title TEXT NOT NULL, "
                            "first_seen INTEGER NOT NULL, read_at INTEGER, "
                            "PRIMARY KEY (feed, hash)) WITHOUT ROWID;"
                            "INSERT INTO feeds VALUES (1, 'feed a'), (2, 'feed b'), (3, 'feed c');"
                            "INSERT INTO entries VALUES (1, %1, 'x', 'X', 1000, NULL), "
                            "(1, %2, 'y', 'Y', 1000, 2000), (1, %3, 'z', 'Z', 1000, NULL), "
                            "(2, %1, 'x', 'X', 1000, 3000), (3, %2, 'y', 'Y', 1000, NULL);"
                            "PRAGMA user_version = 1")
                 .arg(hashOf("x"), hashOf("y"), hashOf("z")));

        EntryStore store(path_, clock());
        QVERIFY(store.available());
        QVERIFY(!store.takeProblem());
        // Read from the file over another connection, so the step to the new version has really
        // been written and isn't just held by the open store.
        QCOMPARE(ValueOf(path_, QStringLiteral("PRAGMA user_version")).toInt(), kSchemaVersion);
        QCOMPARE(store.unreadCounts(), (QHash<QString, int>{{"feed a", 2}, {"feed c", 1}}));
        // Entries brought over are found by their keys: z is still unread, y still read, and only
        // w is new. The count of 3 takes in x, which is unread but not listed here.
        const RecordedFeed recorded = store.record(QStringLiteral("feed a"), EntriesOf({"z", "y", "w"}));
        QCOMPARE(recorded.firstTime, false);
        QCOMPARE(recorded.newKeys, QStringList{"w"});
        QCOMPARE(recorded.unread, (QList<bool>{true, false, true}));
        QCOMPARE(recorded.unreadCount, 3);
    }

    // A store made by a newer version of the program is left as it is.
    void aNewerStoreIsLeftAlone()
    {
        // One above the highest version this program knows, with a table it has never heard of.
        Rows(path_,
             QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE later (anything); PRAGMA user_version = %1")
                 .arg(kSchemaVersion + 1));
        // Taken after Rows() has closed its connection, so the file is at rest and any later
        // difference comes from the store.
        const QByteArray bytes = Contents(path_);
        EntryStore store(path_, clock());
        QVERIFY(!store.available());
        const std::optional<Error> problem = store.takeProblem();
        QVERIFY(problem);
        // A newer store is a file that can't be used, not a damaged one. The kind matters because
        // damage is what gets a file moved aside, which the last check here rules out.
        QCOMPARE(problem->kind(), Error::Kind::File);
        QCOMPARE(Contents(path_), bytes);
        QCOMPARE(QDir(work_->path()).entryList({"*damaged*"}), QStringList());
    }

    // A file that is no store, or a damaged one, is moved aside, its bytes
    // as they were, and a new store begun in its place; an earlier damaged
    // file of the same second stays as it is.
    void aDamagedFileIsMovedAside_data()
    {
        // The name picks the way the file is spoilt in the test below: text, with or without a
        // log, zeros, or one page of a real store overwritten.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("foundLater"); // only when the entries are read, not at the opening
        QTest::addColumn<bool>("earlierDamage");
        QTest::newRow("not a database") << "text" << false << false;
        QTest::newRow("not a database, with a log") << "text and log" << false << false;
        QTest::newRow("empty header") << "zeros" << false << false;
        QTest::newRow("tables unreadable") << "first page" << false << false;
        // The root page of the entries is not looked at when the store opens, so this damage comes
        // to light at the first recording.
        QTest::newRow("entries unreadable") << "entries" << true << false;
        QTest::newRow("damaged again in the same second") << "text" << false << true;
    }
    void aDamagedFileIsMovedAside()
    {
        QFETCH(QString, damage);
        QFETCH(bool, foundLater);
        QFETCH(bool, earlierDamage);
        const QString feed = QStringLiteral("feed");
        const QByteArray log = damage == QLatin1StringView("text and log") ? QByteArray(4096, 'L') : QByteArray();
        if (damage.startsWith(QLatin1StringView("text"))) {
            Write(path_, QByteArray("This is no database, only text that took its name.\n").repeated(100));
            if (!log.isEmpty()) {
                // SQLite looks for a database's log and its shared index under these two names, so
                // leftovers here could be taken for those of a new store begun at the same path.
                Write(path_ + QStringLiteral("-wal"), log);
                Write(path_ + QStringLiteral("-shm"), QByteArray(32768, 'S'));
            }
        } else if (damage == QLatin1StringView("zeros")) {
            Write(path_, QByteArray(8192, '\0'));
        } else {
            // The store is a temporary and closes at the end of this statement. SQLite normally
            // carries its log into the main file when the last connection closes, so the garbled
            // page is the one a later opening reads, with no copy left in a log.
            EntryStore(path_, clock()).record(feed, EntriesOf({"a", "b"}));
            // The page where the table's tree begins; without it none of the entries can be
            // reached. Page 1 holds the file header and the list of tables.
            const int page = damage == QLatin1StringView("entries")
                ? ValueOf(path_, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'entries'")).toInt()
                : 1;
            // On page 1 the first 100 bytes, SQLite's file header, are spared: the file still
            // passes for a database and fails only when its tables are read. Any other page is
            // overwritten whole.
            GarblePage(path_, page, page == 1 ? 100 : 0);
        }
        // The stamp is now_ as set by init().
        const QString stamped = path_ + QStringLiteral(".damaged-20260102-030405");
        if (earlierDamage)
            Write(stamped, "earlier");
        // With the stamped name taken, the file moved now gets -2 after it.
        const QString movedTo = earlierDamage ? stamped + QStringLiteral("-2") : stamped;
        // Remembered before the store opens, to be compared with the moved file at the end.
        const QByteArray bytes = Contents(path_);

        EntryStore store(path_, clock());
        QVERIFY(store.available());
        // Damage not yet met changes nothing: no problem is told and the file keeps its place and
        // its bytes.
        if (foundLater) {
            QVERIFY(!store.takeProblem());
            QCOMPARE(Contents(path_), bytes);
        }
        // In the "entries unreadable" row this call itself meets the damage. It must move the
        // file, begin the new store and still answer from it, so the checks that follow are the
        // same for all rows.
        const RecordedFeed recorded = store.record(feed, EntriesOf({"b", "c"}));
        QVERIFY(store.available());
        const std::optional<Error> problem = store.takeProblem();
        QVERIFY(problem);
        QCOMPARE(problem->kind(), Error::Kind::Damaged);
        // The subject is the place where the store belongs; the name the old file got is found in
        // the message, so that the user can look for it.
        QCOMPARE(problem->details().subject, path_);
        QVERIFY2(problem->message().contains(movedTo), qPrintable(problem->message()));
        QVERIFY(!store.takeProblem());
        QCOMPARE(Contents(movedTo), bytes);
        if (earlierDamage)
            QCOMPARE(Contents(stamped), QByteArray("earlier"));
        // SQLite, closing the damaged file, takes in its log where it can;
        // what it leaves goes with the file, never into the new store.
        if (QFileInfo::exists(movedTo + QStringLiteral("-wal")))
            QCOMPARE(Contents(movedTo + QStringLiteral("-wal")), log);
        // Only the row with a log has something to look for. In the others log is empty, and an
        // empty or fresh log beside the new store would prove nothing.
        QVERIFY(log.isEmpty() || Contents(path_ + QStringLiteral("-wal")) != log);
        // The shared index only helps to find pages in the log and SQLite builds it anew, so it
        // isn't worth keeping beside the moved file.
        QVERIFY(!QFileInfo::exists(movedTo + QStringLiteral("-shm")));

        // The new store: the feed starts afresh, and keeps marks again.
        QCOMPARE(recorded.firstTime, true);
        // Both are unread, also b in the rows where it was recorded before the damage: the old
        // entries are not carried over.
        QCOMPARE(recorded.unread, (QList<bool>{true, true}));
        store.markRead(feed, QStringLiteral("c"));
        QCOMPARE(store.unreadCounts(), (QHash<QString, int>{{feed, 1}}));
        QCOMPARE(ValueOf(path_, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // Where no store can be kept the program goes on without marks: every
    // answer is empty, and the problem is told once.
    void anUnusablePlaceLeavesNoStore_data()
    {
        QTest::addColumn<QString>("place"); // {work}: the test's folder
        QTest::newRow("the folder is a file") << "{work}/file/entries.sqlite";
        QTest::newRow("the file is a folder") << "{work}/folder";
        // The link points to path_, where nothing exists. SQLite following it would create a file
        // there, which the last check of the test would find.
        QTest::newRow("the file is a link") << "{work}/link";
        // Opening a pipe to read can block until somebody writes to it, so a store that just tried
        // to open it might hang instead of failing.
        QTest::newRow("the file is a pipe") << "{work}/pipe";
        QTest::newRow("no folder for it") << "";
        QTest::newRow("a folder others may write to") << "{work}/shared/entries.sqlite";
        QTest::newRow("a folder of another user") << "{work}/others/entries.sqlite";
    }
    void anUnusablePlaceLeavesNoStore()
    {
        QFETCH(QString, place);
        // Every place is made for every row, and the row then picks one of them.
        Write(work_->filePath(QStringLiteral("file")), "a file");
        QVERIFY(QDir(work_->path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(path_, work_->filePath(QStringLiteral("link"))));
        QVERIFY(::mkfifo(QFile::encodeName(work_->filePath(QStringLiteral("pipe"))).constData(), 0600) == 0);
        const QString shared = work_->filePath(QStringLiteral("shared"));
        const QString others = work_->filePath(QStringLiteral("others"));
        QVERIFY(QDir().mkdir(shared) && QDir().mkdir(others));
        // Set by a separate chmod(), because the umask would take bits away from the mode given
        // when the folder is made.
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
        // The owner is changed only in the row that needs it. Without the right to do so that row
        // is skipped, and the others still run.
        if (place.contains(QLatin1StringView("others"))
            && ::chown(QFile::encodeName(others).constData(), 65534, 65534) != 0)
            QSKIP("only the administrator can give a folder to another user");
        place.replace(QStringLiteral("{work}"), work_->path());

        EntryStore store(place, clock());
        QVERIFY(!store.available());
        const RecordedFeed recorded = store.record(QStringLiteral("feed"), EntriesOf({"a"}));
        // False although the feed was never recorded: without a store nothing can be called new.
        // The list of unread is empty too, so with no store a caller can't count on one answer for
        // each key it gave.
        QCOMPARE(recorded.firstTime, false);
        QCOMPARE(recorded.newKeys, QStringList());
        QCOMPARE(recorded.unread, QList<bool>());
        store.markRead(QStringLiteral("feed"), QStringLiteral("a"));
        store.markAllRead(QStringLiteral("feed"));
        QCOMPARE(store.unreadCount(QStringLiteral("feed")), 0);
        QCOMPARE(store.unreadCounts(), (QHash<QString, int>()));
        // Asked for only after six more calls, and still there: the problem waits until it is
        // taken, and the second asking finds none.
        const std::optional<Error> problem = store.takeProblem();
        QVERIFY(problem);
        QCOMPARE(problem->kind(), Error::Kind::File);
        QCOMPARE(problem->details().subject, place);
        QVERIFY(!problem->details().detail.isEmpty());
        QVERIFY(!store.takeProblem());
        QVERIFY(!QFileInfo::exists(path_));
    }

    // Two stores on one file, as two copies of the program on two watch
    // lists: each sees what the other wrote.
    void twoStoresShareOneFile()
    {
        // Both are opened before anything is recorded, so what one sees of the other must come
        // from the file and not from what was read at its opening.
        EntryStore first(path_, clock());
        EntryStore second(path_, clock());
        const QString feed = QStringLiteral("feed");
        QCOMPARE(first.record(feed, EntriesOf({"a", "b"})).firstTime, true);
        const RecordedFeed seen = second.record(feed, EntriesOf({"a", "b", "c"}));
        QCOMPARE(seen.firstTime, false);
        QCOMPARE(seen.newKeys, QStringList{"c"});
        second.markRead(feed, QStringLiteral("a"));
        // Of a, b and c, the other store has read a.
        QCOMPARE(first.unreadCount(feed), 2);
        QCOMPARE(first.record(feed, EntriesOf({"a", "c"})).unread, (QList<bool>{false, true}));
        first.markAllRead(feed);
        // The last two unread entries, b and c, were marked through the first store.
        QCOMPARE(second.unreadCounts(), (QHash<QString, int>()));
        QVERIFY(first.available() && second.available());
        QCOMPARE(ValueOf(path_, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // The store's own commits leave the log to the archive's thread, which
    // takes it into the database as it grows: marks without end keep it
    // within a few checkpoints' worth.
    void theLogIsTakenInAsItGrows()
    {
        EntryStore store(path_, clock());
        const EntryId id = store.record(QStringLiteral("feed"), EntriesOf({"a"})).ids.at(0);
        const qint64 pageBytes = ValueOf(path_, QStringLiteral("PRAGMA page_size")).toLongLong();
        constexpr int kRounds = 12;
        for (int round = 0; round < kRounds; ++round) {
            for (int mark = 0; mark < 300; ++mark) {
                store.markRead(id);
                store.markUnread(id);
            }
            QVERIFY(store.finishArchiving());
        }
        QVERIFY(store.available());
        QVERIFY2(LogBytes(path_) <= 3 * SqlConnection::kCheckpointPages * pageBytes,
                 QByteArray::number(LogBytes(path_) / pageBytes).constData());
    }

    // A store another writer keeps busy past the busy timeout gives up
    // nothing: the marks made meanwhile are kept in memory, answered as if
    // written, and written once it is free and the time to try again has
    // come.
    void aBusyStoreKeepsTheMarksForLater()
    {
        EntryStore store(path_, clock());
        const QString feed = QStringLiteral("feed");
        const RecordedFeed recorded = store.record(feed, EntriesOf({"a", "b", "c"}));
        {
            // Lives to the end of this block. Until then the store can read the file but not write
            // to it.
            HeldBusy busy(path_);
            // Marked by the id the recording gave. The answer carries the marks as they now stand,
            // read first and starred second, and the feed's count: three entries less this one.
            const MarkAnswer read = store.markRead(recorded.ids.at(0));
            QVERIFY(read.found);
            QCOMPARE(read.marks, (EntryMarks{true, false}));
            QCOMPARE(read.unreadCount, 2);
            QCOMPARE(store.star(recorded.ids.at(1)).marks, (EntryMarks{false, true}));
            // A recording works from the file and the marks held in memory together: a is read
            // though the file doesn't say so, and d is new though it can't be added yet. Unread
            // are d, b and c.
            const RecordedFeed later = store.record(feed, EntriesOf({"d", "a", "b", "c"}));
            QCOMPARE(later.newKeys, QStringList{"d"});
            QCOMPARE(later.unread, (QList<bool>{true, false, true, true}));
            // An id is given out only when the entry is written, so 0 stands for an entry that has
            // none yet. Such an entry can be marked by feed and key, as is done with d below.
            QCOMPARE(later.ids.at(0), EntryId(0)); // not written yet
            QCOMPARE(later.ids.at(1), recorded.ids.at(0));
            QCOMPARE(later.unreadCount, 3);
            store.markRead(feed, QStringLiteral("d"));
            QCOMPARE(store.unreadCounts(), (QHash<QString, int>{{feed, 2}}));
            QCOMPARE(store.unreadCount(feed), 2);
            QVERIFY(store.available());
        }
        // Free, but not yet time to try again: nothing is written.
        store.markUnread(recorded.ids.at(2));
        // In memory a and d are read, but the file still has no read entry. The next line shows
        // that the store goes on answering from memory: b and c are unread.
        QCOMPARE(ValueOf(path_, QStringLiteral("SELECT count(*) FROM entries WHERE read_at IS NOT NULL")).toInt(), 0);
        QCOMPARE(store.unreadCount(feed), 2);

        // Moves the store's clock, not the real one, so the test doesn't have to wait the back-off
        // out.
        now_ = now_.addMSecs(EntryStore::kLastBackOffMs);
        const RecordedFeed written = store.record(feed, EntriesOf({"d", "a", "b", "c"}));
        // By now d has an id of its own, higher than that of a, which was written earlier.
        QVERIFY(written.ids.at(0) > recorded.ids.at(0));
        QCOMPARE(written.unread, (QList<bool>{false, false, true, true}));
        QCOMPARE(written.unreadCount, 2);
        // All that was held back has arrived: a and d read, b starred, c untouched.
        QCOMPARE(Rows(path_, QStringLiteral("SELECT key, read_at IS NOT NULL, starred FROM entries ORDER BY key")),
                 (QList<QVariantList>{{"a", 1, 0}, {"b", 0, 1}, {"c", 0, 0}, {"d", 1, 0}}));
        // The count kept in the feed's row must match the marks of its entries after such a late
        // write; b and c are the two unread. There is only one feed, so no condition is needed.
        QCOMPARE(ValueOf(path_, QStringLiteral("SELECT unread FROM feeds")).toInt(), 2);
        QVERIFY(!store.takeProblem());
        QCOMPARE(ValueOf(path_, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // A store busy as it opens is opened later, not given up.
    void aStoreBusyAtItsOpeningOpensLater()
    {
        // A store of the first version must be brought up to date, which
        // takes the write lock.
        Rows(path_,
             QStringLiteral("PRAGMA journal_mode = WAL;"
                            "CREATE TABLE feeds (id INTEGER PRIMARY KEY, address TEXT NOT NULL UNIQUE);"
                            "CREATE TABLE entries (feed INTEGER NOT NULL REFERENCES feeds (id), "
                            "hash INTEGER NOT NULL, key TEXT NOT NULL, title TEXT NOT NULL, "
                            "first_seen INTEGER NOT NULL, read_at INTEGER, "
                            "PRIMARY KEY (feed, hash)) WITHOUT ROWID;"
                            "INSERT INTO feeds VALUES (1, 'feed');"
                            "INSERT INTO entries VALUES (1, %1, 'a', 'A', 1000, NULL);"
                            "PRAGMA user_version = 1")
                 .arg(EntryHash(QStringLiteral("a"))));
        // Declared outside the block, as the store is made while the file is busy and used again
        // after the lock is gone.
        std::unique_ptr<EntryStore> store;
        {
            HeldBusy busy(path_);
            store = std::make_unique<EntryStore>(path_, clock());
            // Counts as available though its file isn't brought up to date yet: being busy is no
            // reason to go on without a store.
            QVERIFY(store->available());
            store->markAllRead(QStringLiteral("feed"));
            // The file still has its one entry unread; the answer already takes in the mark that
            // waits in memory.
            QCOMPARE(store->unreadCounts(), (QHash<QString, int>()));
        }
        // Waiting for another writer is not told to the user as a problem.
        QVERIFY(!store->takeProblem());
        now_ = now_.addMSecs(EntryStore::kLastBackOffMs);
        // The first call after the back-off, and so the one that opens the store in earnest and
        // writes the mark.
        store->markRead(QStringLiteral("feed"), QStringLiteral("a"));
        QVERIFY(store->available());
        QCOMPARE(ValueOf(path_, QStringLiteral("SELECT count(*) FROM entries WHERE read_at IS NULL")).toInt(), 0);
    }

    // Keys are kept to their first 256 bytes and a hash of the whole: long
    // keys that begin alike are still different entries.
    void longKeysAreKeptShort()
    {
        EntryStore store(path_, clock());
        // 20 bytes of address and 100 characters of three bytes each make 320 bytes of UTF-8. The
        // first 256 bytes of the two long keys are therefore the same, and the digit that tells
        // them apart lies beyond them.
        const QString common = QStringLiteral("http://user.example/") + QStringLiteral("日").repeated(100);
        const QStringList keys{common + QStringLiteral("1") + QString(700, QLatin1Char('x')),
                               common + QStringLiteral("2") + QString(700, QLatin1Char('x')), QStringLiteral("short")};
        // The new keys come back whole, as they were given, not in the shortened form the file
        // holds.
        QCOMPARE(store.record(QStringLiteral("feed"), EntriesOf(keys)).newKeys, keys);
        const RecordedFeed again = store.record(QStringLiteral("feed"), EntriesOf(keys));
        QCOMPARE(again.newKeys, QStringList());
        store.markRead(QStringLiteral("feed"), keys.at(1));
        // Marking the second long key must not touch the first, though the text kept for both is
        // the same.
        QCOMPARE(store.record(QStringLiteral("feed"), EntriesOf(keys)).unread, (QList<bool>{true, false, true}));
        // The cut falls between characters: 20 bytes and 78 characters of three bytes make 254,
        // and a 79th would reach 257, past the limit of 256.
        QCOMPARE(ValueOf(path_, QStringLiteral("SELECT max(length(CAST(key AS BLOB))) FROM entries")).toInt(), 254);
        // Only the two long keys have this hash; for "short" the column stays NULL.
        QCOMPARE(ValueOf(path_, QStringLiteral("SELECT count(*) FROM entries WHERE long_hash IS NOT NULL")).toInt(), 2);
    }

    // A feed keeps its newest entries up to the limit, and its starred ones;
    // one that lists more keeps those it lists.
    void aFeedKeepsItsNewestEntries()
    {
        StoreLimits limits;
        limits.entriesPerFeed = 3;
        EntryStore store(path_, clock(), limits);
        const QString feed = QStringLiteral("feed");
        // Starred, so that it outlasts the limit although it is the oldest entry.
        store.star(store.record(feed, EntriesOf({"1"})).ids.at(0));
        store.record(feed, EntriesOf({"2"}));
        // Now there are five entries for a limit of three. The newest, 3, 4 and 5, stay, 2 goes,
        // and 1 stays for its star, which makes four. A feed lists its newest first and ids rise
        // with age reversed: 3 was listed last and has the lowest id of the three.
        store.record(feed, EntriesOf({"5", "4", "3"}));
        QCOMPARE(Rows(path_, QStringLiteral("SELECT key FROM entries ORDER BY id")),
                 (QList<QVariantList>{{"1"}, {"3"}, {"4"}, {"5"}}));
        QCOMPARE(store.unreadCount(feed), 4);
        // Five listed against a limit of three: all five are kept, and 1 beside them for its star.
        const RecordedFeed listed = store.record(feed, EntriesOf({"7", "6", "5", "4", "3"}));
        QCOMPARE(listed.unread, (QList<bool>{true, true, true, true, true}));
        QCOMPARE(Rows(path_, QStringLiteral("SELECT key FROM entries ORDER BY id")),
                 (QList<QVariantList>{{"1"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}}));
        // The reason for keeping what is listed: entries dropped while the feed still shows them
        // would come back as new, and unread, at the next recording.
        QCOMPARE(store.record(feed, EntriesOf({"7", "6", "5", "4", "3"})).newKeys, QStringList());
        // The limit holds for each feed by itself, so a full feed takes no room from another.
        QCOMPARE(store.record(QStringLiteral("other"), EntriesOf({"a", "b", "c"})).newKeys.size(), 3);
    }

    // The folder the environment names; a relative XDG_STATE_HOME is
    // ignored, as the XDG base directory rules say.
    void theStoreFollowsTheEnvironment_data()
    {
        // A null QString and an empty one are different cases here: the "empty" row has the
        // variable set, but to nothing, and expects the same path as when it is unset.
        QTest::addColumn<QString>("home");      // null: unset
        QTest::addColumn<QString>("stateHome"); // null: unset
        QTest::addColumn<QString>("storePath"); // empty: none
        QTest::newRow("unset") << "/home/someone" << QString()
                               << "/home/someone/.local/state/quenlar-tovrel/entries.sqlite";
        // The slash at the end must not be doubled in the path.
        QTest::newRow("absolute") << "/home/someone"
                                  << "/var/state/"
                                  << "/var/state/quenlar-tovrel/entries.sqlite";
        QTest::newRow("relative") << "/home/someone"
                                  << "state"
                                  << "/home/someone/.local/state/quenlar-tovrel/entries.sqlite";
        QTest::newRow("empty") << "/home/someone"
                               << ""
                               << "/home/someone/.local/state/quenlar-tovrel/entries.sqlite";
        // HOME is needed only to work out the default folder, so an absolute XDG_STATE_HOME is
        // enough without it.
        QTest::newRow("absolute, without a home") << QString() << "/var/state"
                                                  << "/var/state/quenlar-tovrel/entries.sqlite";
        QTest::newRow("without a home") << QString() << QString() << QString();
        QTest::newRow("the root") << "/home/someone"
                                  << "/" << QString();
    }
    void theStoreFollowsTheEnvironment()
    {
        QFETCH(QString, home);
        QFETCH(QString, stateHome);
        QFETCH(QString, storePath);
        const Environment homeVariable("HOME", home);
        const Environment stateVariable("XDG_STATE_HOME", stateHome);
        QCOMPARE(EntryStorePath(), storePath);
    }

    // Only the user may enter the folder the store makes, or read the
    // files, also a file found readable by all. A folder that was there
    // already is left as it was.
    void onlyTheUserMayReadTheStore_data()
    {
        QTest::addColumn<bool>("loose"); // the folder and the file there already, readable by all
        QTest::addColumn<int>("folderMode");
        QTest::newRow("new") << false << 0700;
        // Readable by others but writable only by its owner, so the folder is accepted, unlike the
        // one with mode 0777 in anUnusablePlaceLeavesNoStore().
        QTest::newRow("loose") << true << 0755;
    }
    void onlyTheUserMayReadTheStore()
    {
        QFETCH(bool, loose);
        QFETCH(int, folderMode);
        // Two levels deep, and in the "new" row neither exists, so the store has to make both
        // before it can put its file there.
        const QString folder = work_->filePath(QStringLiteral("state/quenlar-tovrel"));
        const QString path = folder + QStringLiteral("/entries.sqlite");
        if (loose) {
            QVERIFY(QDir().mkpath(folder));
            // As mkpath() leaves the mode to the umask, the wanted one is set explicitly; so it is
            // with the file below.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            Write(path, {});
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        }
        EntryStore store(path, clock());
        // Something has to be written for the log and its index to be there when their modes are
        // checked.
        store.record(QStringLiteral("feed"), EntriesOf({"a"}));
        QVERIFY(store.available());
        // Checked while the store is still open, because SQLite normally deletes the log and the
        // index when the last connection closes.
        QCOMPARE(ModeOf(folder), folderMode);
        QCOMPARE(ModeOf(path), 0600);
        QCOMPARE(ModeOf(path + QStringLiteral("-wal")), 0600);
        QCOMPARE(ModeOf(path + QStringLiteral("-shm")), 0600);
    }

private:
    // The function reads now_ each time it is called, so a store already open follows when a test
    // moves the time. It holds a pointer to this object, which the stores, being locals of the
    // tests, don't outlive.
    Clock clock()
    {
        return [this] { return now_; };
    }

    std::unique_ptr<QTemporaryDir> work_;
    // Where a test puts its store by default. init() only makes up the name; no file is there
    // until a test or a store creates one.
    QString path_;
    QDateTime now_;
};

// Makes a main() with a QCoreApplication, which Qt needs to find its SQL driver plugins, but
// without a display. The include after it brings in what moc generates for a class with Q_OBJECT
// declared in a .cpp file.
QTEST_GUILESS_MAIN(EntryStoreTest)
#include "entry_store_test.moc"
