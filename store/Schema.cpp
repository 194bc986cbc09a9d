#include "store/Schema.h"

#include "store/KeptKey.h"
#include "store/SearchTokenizer.h"
#include "store/SqlStatement.h"

#include <QStringList>
#include <QVariant>
#include <array>

namespace Tovrel {

namespace {

// Step n takes a store from version n to version n + 1; a new store takes
// them all. Stores made by a step are out there: once released, a step
// never changes, and a change of the tables is a step of its own.
const std::array<QStringList, kSchemaVersion> &Steps()
{
    static const std::array<QStringList, kSchemaVersion> kAll{{
        // 1: the feeds by address; their entries by the hash of the key
        // (EntryHash), with the times in milliseconds since 1970 UTC.
        {QStringLiteral("CREATE TABLE feeds ("
                        "id INTEGER PRIMARY KEY, "
                        "address TEXT NOT NULL UNIQUE)"),
         QStringLiteral("CREATE TABLE entries ("
                        "feed INTEGER NOT NULL REFERENCES feeds (id), "
                        "hash INTEGER NOT NULL, "
                        "key TEXT NOT NULL, "
                        "title TEXT NOT NULL, "
                        "first_seen INTEGER NOT NULL, "
                        "read_at INTEGER, "
                        "PRIMARY KEY (feed, hash)) WITHOUT ROWID")},
        // 2: each feed's count of unread entries, so that the counts of
        // every feed take no counting.
        {QStringLiteral("ALTER TABLE feeds ADD COLUMN unread INTEGER NOT NULL DEFAULT 0"),
         QStringLiteral("UPDATE feeds SET unread = "
                        "(SELECT count(*) FROM entries WHERE entries.feed = feeds.id AND read_at IS NULL)")},
        // 3: the archive. Entries by a number of their own, given in the
        // order the store first sees them (the archive's newest first) and
        // never given again (the index and the bodies go after the entry); the
        // key kept as KeepKey keeps it; link (none where it is the key),
        // publication date, the star and
        // the body's state (BodyState), and what of the entry the full-text
        // index holds (IndexedState). Bodies compressed in a table of their
        // own, so that the marks' pages stay small, with the zstd
        // dictionaries they are packed with (BodyPacker); the full-text index
        // holds only which entries hold each token (SearchText), not the
        // text; entries leaving the store wait in "dropped" for their body
        // and index to go. A feed's title as last seen, the validators of
        // its last fetch, and since when it is no longer watched. The
        // unread counts follow the entries by triggers, the one place that
        // keeps them.
        {QStringLiteral("CREATE TABLE entries_by_id ("
                        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "feed INTEGER NOT NULL REFERENCES feeds (id), "
                        "key TEXT NOT NULL, "
                        "long_hash INTEGER, "
                        "title TEXT NOT NULL, "
                        "link TEXT, "
                        "published TEXT NOT NULL DEFAULT '', "
                        "first_seen INTEGER NOT NULL, "
                        "read_at INTEGER, "
                        "starred INTEGER NOT NULL DEFAULT 0, "
                        "body_state INTEGER NOT NULL DEFAULT 0, "
                        "indexed INTEGER NOT NULL DEFAULT 0)"),
         QStringLiteral("INSERT INTO entries_by_id (feed, key, long_hash, title, first_seen, read_at) "
                        "SELECT feed, key, CASE WHEN length(CAST(key AS BLOB)) > %1 THEN hash END, title, "
                        "first_seen, read_at FROM entries ORDER BY first_seen, feed, hash")
             .arg(kKeptKeyBytes),
         QStringLiteral("DROP TABLE entries"), QStringLiteral("ALTER TABLE entries_by_id RENAME TO entries"),
         QStringLiteral("CREATE INDEX entries_of_feed ON entries (feed, id)"),
         QStringLiteral("CREATE INDEX starred_entries ON entries (id) WHERE starred = 1"),
         QStringLiteral("CREATE INDEX unindexed_entries ON entries (id) WHERE indexed = 0"),
         QStringLiteral("ALTER TABLE feeds ADD COLUMN title TEXT NOT NULL DEFAULT ''"),
         QStringLiteral("ALTER TABLE feeds ADD COLUMN etag TEXT NOT NULL DEFAULT ''"),
         QStringLiteral("ALTER TABLE feeds ADD COLUMN last_modified TEXT NOT NULL DEFAULT ''"),
         QStringLiteral("ALTER TABLE feeds ADD COLUMN unwatched_since INTEGER"),
         QStringLiteral("CREATE TABLE bodies (id INTEGER PRIMARY KEY, body BLOB NOT NULL)"),
         QStringLiteral("CREATE TABLE dictionaries (id INTEGER PRIMARY KEY, dictionary BLOB NOT NULL)"),
         QStringLiteral("CREATE TABLE dropped (id INTEGER PRIMARY KEY, title TEXT NOT NULL, "
                        "indexed INTEGER NOT NULL)"),
         QStringLiteral("CREATE VIRTUAL TABLE search USING fts5(text, content='', detail=none, columnsize=0, "
                        "tokenize='%1')")
             .arg(QLatin1StringView(kSearchTokenizer)),
         QStringLiteral("CREATE TRIGGER entry_added AFTER INSERT ON entries WHEN new.read_at IS NULL BEGIN "
                        "UPDATE feeds SET unread = unread + 1 WHERE id = new.feed; END"),
         QStringLiteral("CREATE TRIGGER entry_read AFTER UPDATE OF read_at ON entries "
                        "WHEN (old.read_at IS NULL) != (new.read_at IS NULL) BEGIN "
                        "UPDATE feeds SET unread = unread + (new.read_at IS NULL) - (old.read_at IS NULL) "
                        "WHERE id = new.feed; END"),
         QStringLiteral("CREATE TRIGGER entry_removed AFTER DELETE ON entries BEGIN "
                        "UPDATE feeds SET unread = unread - 1 WHERE id = old.feed AND old.read_at IS NULL; "
                        "INSERT INTO dropped (id, title, indexed) SELECT old.id, old.title, old.indexed "
                        "WHERE old.indexed > 0; END")},
    }};
    return kAll;
}

// Keys of earlier stores were kept whole: a long one is kept as KeepKey
// keeps it (the cut falls between characters, which SQL cannot tell).
void CutLongKeys(const QSqlDatabase &database)
{
    QSqlQuery longKeys = Run(database, QStringLiteral("SELECT id, key FROM entries WHERE long_hash IS NOT NULL"));
    QSqlQuery cut = Prepare(database, QStringLiteral("UPDATE entries SET key = ?, long_hash = ? WHERE id = ?"));
    while (NextRow(longKeys)) {
        const KeptKey kept = KeepKey(longKeys.value(1).toString());
        cut.bindValue(0, kept.text);
        cut.bindValue(1, kept.longHash ? QVariant(*kept.longHash) : QVariant());
        cut.bindValue(2, longKeys.value(0));
        Run(cut);
    }
}

} // namespace

bool UpgradeSchema(const QSqlDatabase &database)
{
    // A store of this version is only read: it may be one that cannot be
    // written.
    const int found = ValueOf(database, QStringLiteral("PRAGMA user_version")).toInt();
    if (found >= kSchemaVersion)
        return found == kSchemaVersion;
    // The version is read again within the transaction: another copy of
    // the program opening the same new store upgrades it once, not twice.
    Transaction transaction(database);
    const int version = ValueOf(database, QStringLiteral("PRAGMA user_version")).toInt();
    if (version > kSchemaVersion)
        return false;
    for (int step = version; step < kSchemaVersion; ++step)
        for (const QString &statement : Steps().at(size_t(step)))
            Run(database, statement);
    if (version > 0 && version < 3)
        CutLongKeys(database);
    if (version < kSchemaVersion)
        Run(database, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    transaction.commit();
    return true;
}

} // namespace Tovrel
