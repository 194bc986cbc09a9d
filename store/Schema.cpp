#include "store/Schema.h"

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
    }};
    return kAll;
}

} // namespace

bool UpgradeSchema(const QSqlDatabase &database)
{
    // The version is read within the transaction: another copy of the
    // program opening the same new store upgrades it once, not twice.
    Transaction transaction(database);
    const int version = ValueOf(database, QStringLiteral("PRAGMA user_version")).toInt();
    if (version > kSchemaVersion)
        return false;
    for (int step = version; step < kSchemaVersion; ++step)
        for (const QString &statement : Steps().at(size_t(step)))
            Run(database, statement);
    if (version < kSchemaVersion)
        Run(database, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    transaction.commit();
    return true;
}

} // namespace Tovrel
