#include "store/EntryQueries.h"

#include "store/EntryHash.h"
#include "store/SqlStatement.h"

#include <QVariant>
#include <algorithm>

namespace Tovrel {

namespace {

// New entries are written this many to a statement: a statement per entry
// would cost more in Qt's binding than in SQLite.
constexpr qsizetype kRowsPerInsert = 100;

struct FeedRow {
    qint64 id = 0;
    int unread = 0;
    bool created = false;
};

FeedRow FindOrAddFeed(const QSqlDatabase &database, const QString &address)
{
    QSqlQuery select = Prepare(database, QStringLiteral("SELECT id, unread FROM feeds WHERE address = ?"));
    select.addBindValue(TextValue(address));
    Run(select);
    if (NextRow(select))
        return {select.value(0).toLongLong(), select.value(1).toInt(), false};
    QSqlQuery insert = Prepare(database, QStringLiteral("INSERT INTO feeds (address) VALUES (?)"));
    insert.addBindValue(TextValue(address));
    Run(insert);
    return {insert.lastInsertId().toLongLong(), 0, true};
}

// An entry as given, by the hash of its key; in order of hash, entries of
// one key in the order given.
struct Given {
    qint64 hash;
    qsizetype index;
    friend bool operator<(const Given &a, const Given &b)
    {
        return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
    }
};

QString InsertStatement(qsizetype rows)
{
    // The feed and the time come first, once for all the rows.
    QString statement = QStringLiteral("INSERT INTO entries (feed, hash, key, title, first_seen) "
                                       "SELECT ?, column1, column2, column3, ? FROM (VALUES (?, ?, ?)");
    for (qsizetype row = 1; row < rows; ++row)
        statement += QStringLiteral(", (?, ?, ?)");
    return statement + QLatin1Char(')');
}

// Writes the entries at the positions given, in order of their hashes:
// then each lands after the one before it in the table.
void InsertEntries(const QSqlDatabase &database, qint64 feed, qint64 now, const QList<SeenEntry> &entries,
                   const QList<Given> &fresh)
{
    QSqlQuery insert;
    qsizetype prepared = 0; // the rows of the statement in insert
    for (qsizetype from = 0; from < fresh.size(); from += kRowsPerInsert) {
        const qsizetype rows = std::min(kRowsPerInsert, fresh.size() - from);
        if (rows != prepared) {
            insert = Prepare(database, InsertStatement(rows));
            prepared = rows;
        }
        insert.bindValue(0, feed);
        insert.bindValue(1, now);
        for (qsizetype row = 0; row < rows; ++row) {
            const Given &entry = fresh.at(from + row);
            const int first = int(2 + 3 * row);
            insert.bindValue(first, entry.hash);
            insert.bindValue(first + 1, TextValue(entries.at(entry.index).key));
            insert.bindValue(first + 2, TextValue(entries.at(entry.index).title));
        }
        Run(insert);
    }
}

void AddUnread(const QSqlDatabase &database, qint64 feed, qsizetype count)
{
    QSqlQuery update = Prepare(database, QStringLiteral("UPDATE feeds SET unread = unread + ? WHERE id = ?"));
    update.addBindValue(qint64(count));
    update.addBindValue(feed);
    Run(update);
}

} // namespace

RecordedFeed RecordEntries(const QSqlDatabase &database, const QString &feed, const QList<SeenEntry> &entries,
                           qint64 now)
{
    QList<Given> given;
    given.reserve(entries.size());
    for (qsizetype index = 0; index < entries.size(); ++index)
        given.append({EntryHash(entries.at(index).key), index});
    std::sort(given.begin(), given.end());

    Transaction transaction(database);
    const FeedRow row = FindOrAddFeed(database, feed);
    RecordedFeed recorded;
    recorded.firstTime = row.created;
    recorded.unread.resize(entries.size());

    // The feed's entries in order of hash, beside those given in the same
    // order: one pass over each.
    QSqlQuery known =
        Prepare(database, QStringLiteral("SELECT hash, read_at IS NULL FROM entries WHERE feed = ? ORDER BY hash"));
    known.addBindValue(row.id);
    Run(known);
    bool more = true;
    qint64 knownHash = 0;
    const auto nextKnown = [&] {
        more = NextRow(known);
        if (more)
            knownHash = known.value(0).toLongLong();
    };
    nextKnown();
    QList<Given> fresh;
    for (qsizetype at = 0; at < given.size(); ++at) {
        const Given &entry = given.at(at);
        while (more && knownHash < entry.hash)
            nextKnown();
        if (more && knownHash == entry.hash) {
            recorded.unread[entry.index] = known.value(1).toBool();
            continue;
        }
        recorded.unread[entry.index] = true;
        if (at == 0 || given.at(at - 1).hash != entry.hash)
            fresh.append(entry);
    }
    known.finish();

    InsertEntries(database, row.id, now, entries, fresh);
    if (!fresh.isEmpty())
        AddUnread(database, row.id, fresh.size());
    transaction.commit();

    recorded.unreadCount = row.unread + int(fresh.size());
    std::sort(fresh.begin(), fresh.end(), [](const Given &a, const Given &b) { return a.index < b.index; });
    recorded.newKeys.reserve(fresh.size());
    for (const Given &entry : fresh)
        recorded.newKeys.append(entries.at(entry.index).key);
    return recorded;
}

void MarkEntryRead(const QSqlDatabase &database, const QString &feed, const QString &key, qint64 now)
{
    Transaction transaction(database);
    QSqlQuery mark = Prepare(database,
                             QStringLiteral("UPDATE entries SET read_at = ? "
                                            "WHERE feed = (SELECT id FROM feeds WHERE address = ?) "
                                            "AND hash = ? AND read_at IS NULL"));
    mark.addBindValue(now);
    mark.addBindValue(TextValue(feed));
    mark.addBindValue(EntryHash(key));
    Run(mark);
    if (mark.numRowsAffected() > 0) {
        QSqlQuery count = Prepare(database, QStringLiteral("UPDATE feeds SET unread = unread - 1 WHERE address = ?"));
        count.addBindValue(TextValue(feed));
        Run(count);
    }
    transaction.commit();
}

void MarkFeedRead(const QSqlDatabase &database, const QString &feed, qint64 now)
{
    Transaction transaction(database);
    QSqlQuery mark = Prepare(database,
                             QStringLiteral("UPDATE entries SET read_at = ? "
                                            "WHERE feed = (SELECT id FROM feeds WHERE address = ?) "
                                            "AND read_at IS NULL"));
    mark.addBindValue(now);
    mark.addBindValue(TextValue(feed));
    Run(mark);
    QSqlQuery count = Prepare(database, QStringLiteral("UPDATE feeds SET unread = 0 WHERE address = ?"));
    count.addBindValue(TextValue(feed));
    Run(count);
    transaction.commit();
}

int UnreadCountOf(const QSqlDatabase &database, const QString &feed)
{
    QSqlQuery select = Prepare(database, QStringLiteral("SELECT unread FROM feeds WHERE address = ?"));
    select.addBindValue(TextValue(feed));
    Run(select);
    return NextRow(select) ? select.value(0).toInt() : 0;
}

QHash<QString, int> UnreadCountsOf(const QSqlDatabase &database)
{
    QSqlQuery select = Run(database, QStringLiteral("SELECT address, unread FROM feeds WHERE unread > 0"));
    QHash<QString, int> counts;
    while (NextRow(select))
        counts.insert(select.value(0).toString(), select.value(1).toInt());
    return counts;
}

} // namespace Tovrel
