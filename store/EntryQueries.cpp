#include "store/EntryQueries.h"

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
    bool created = false;
};

FeedRow FindOrAddFeed(const QSqlDatabase &database, const QString &address, qint64 now, Watched watched)
{
    QSqlQuery select = Prepare(database, QStringLiteral("SELECT id FROM feeds WHERE address = ?"));
    select.addBindValue(TextValue(address));
    Run(select);
    if (NextRow(select))
        return {select.value(0).toLongLong(), false};
    QSqlQuery insert = Prepare(database, QStringLiteral("INSERT INTO feeds (address, unwatched_since) VALUES (?, ?)"));
    insert.addBindValue(TextValue(address));
    insert.addBindValue(watched == Watched::No ? QVariant(now) : QVariant());
    Run(insert);
    return {insert.lastInsertId().toLongLong(), true};
}

QVariant HashValue(const KeptKey &key)
{
    return key.longHash ? QVariant(*key.longHash) : QVariant();
}

KeptKey KeyOf(const QSqlQuery &row, int column)
{
    const QVariant hash = row.value(column + 1);
    return {row.value(column).toString(), hash.isNull() ? std::nullopt : std::optional<qint64>(hash.toLongLong())};
}

QString InsertStatement(qsizetype rows)
{
    // The feed and the time come first, once for all the rows.
    QString statement = QStringLiteral("INSERT INTO entries (feed, first_seen, key, long_hash, title) "
                                       "SELECT ?, ?, column1, column2, column3 FROM (VALUES (?, ?, ?)");
    for (qsizetype row = 1; row < rows; ++row)
        statement += QStringLiteral(", (?, ?, ?)");
    return statement + QLatin1Char(')');
}

ArchiveJob JobOf(EntryId id, const SeenEntry &entry, const EntryTexts &texts, const KeptKey &key)
{
    // Most feeds' keys are their links: such a link is kept once.
    const bool linkIsKey = texts.link == entry.key && !key.longHash;
    return {id, entry.title, texts.body, linkIsKey ? std::nullopt : std::optional<QString>(texts.link),
            texts.published};
}

// Writes the entries at the positions given, in that order, and returns
// their numbers: each row takes the number after the largest in the table,
// and the write lock held keeps them consecutive.
QList<EntryId> InsertEntries(const QSqlDatabase &database, qint64 feed, qint64 now, const QList<SeenEntry> &entries,
                             const QList<KeptKey> &keys, const QList<qsizetype> &fresh)
{
    QList<EntryId> ids;
    ids.reserve(fresh.size());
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
            const qsizetype index = fresh.at(from + row);
            const SeenEntry &entry = entries.at(index);
            const int first = int(2 + 3 * row);
            insert.bindValue(first, TextValue(keys.at(index).text));
            insert.bindValue(first + 1, HashValue(keys.at(index)));
            insert.bindValue(first + 2, TextValue(entry.title));
        }
        Run(insert);
        const EntryId last = insert.lastInsertId().toLongLong();
        for (qsizetype row = 0; row < rows; ++row)
            ids.append(last - rows + 1 + row);
    }
    return ids;
}

// Keeps the newest count entries of a feed, and its starred ones.
void KeepNewest(const QSqlDatabase &database, qint64 feed, qsizetype count)
{
    if (count == 0) {
        QSqlQuery prune = Prepare(database, QStringLiteral("DELETE FROM entries WHERE feed = ? AND starred = 0"));
        prune.addBindValue(feed);
        Run(prune);
        return;
    }
    // Fewer entries than count: the newest to keep is none, and none go.
    QSqlQuery prune = Prepare(database,
                              QStringLiteral("DELETE FROM entries WHERE feed = ? AND starred = 0 AND id < "
                                             "coalesce((SELECT id FROM entries WHERE feed = ? "
                                             "ORDER BY id DESC LIMIT 1 OFFSET ?), 0)"));
    prune.addBindValue(feed);
    prune.addBindValue(feed);
    prune.addBindValue(qint64(count) - 1);
    Run(prune);
}

} // namespace

namespace {

// What a recording reads of each entry the store holds of the feed.
struct Known {
    EntryId id;
    int flags; // kUnread, kNotFetched, kNotIndexed, kStarred
};
constexpr int kUnread = 1;
constexpr int kNotFetched = 2;
constexpr int kNotIndexed = 4;
constexpr int kStarred = 8;

// Records the entries, or, in a transaction that only reads, finds that
// they are not all known and writes nothing.
std::optional<Recording> Record(const QSqlDatabase &database, const QString &feed, const QList<SeenEntry> &entries,
                                const QList<KeptKey> &keys, qint64 now, const StoreLimits &limits, Watched watched,
                                Transaction::Kind kind)
{
    Transaction transaction(database, kind);
    FeedRow row;
    if (kind == Transaction::Kind::Write) {
        row = FindOrAddFeed(database, feed, now, watched);
    } else {
        QSqlQuery select = Prepare(database, QStringLiteral("SELECT id FROM feeds WHERE address = ?"));
        select.addBindValue(TextValue(feed));
        Run(select);
        if (!NextRow(select))
            return std::nullopt;
        row.id = select.value(0).toLongLong();
    }
    Recording recording;
    RecordedFeed &recorded = recording.answer;
    recorded.firstTime = row.created;
    recorded.unread.resize(entries.size());
    recorded.starred.resize(entries.size());
    recorded.ids.resize(entries.size());

    QHash<KeptKey, Known> known;
    qsizetype knownCount = 0;
    if (!row.created) {
        // As few columns as will do: a recording of a large feed reads
        // every entry the store holds of it.
        QSqlQuery select = Prepare(database,
                                   QStringLiteral("SELECT key, long_hash, id, (read_at IS NULL) "
                                                  "+ 2 * (body_state = 0) + 4 * (indexed = 0) + 8 * (starred != 0) "
                                                  "FROM entries WHERE feed = ?"));
        select.addBindValue(row.id);
        Run(select);
        known.reserve(entries.size());
        while (NextRow(select)) {
            known.insert(KeyOf(select, 0), {select.value(2).toLongLong(), select.value(3).toInt()});
            ++knownCount;
        }
    }

    // Entries seen first, in the reverse of the order given; a key given
    // twice is one entry.
    QList<qsizetype> fresh;
    QHash<KeptKey, qsizetype> freshAt;
    for (qsizetype index = entries.size() - 1; index >= 0; --index) {
        const auto found = known.constFind(keys.at(index));
        if (found != known.constEnd()) {
            const SeenEntry &entry = entries.at(index);
            recorded.ids[index] = found->id;
            recorded.unread[index] = found->flags & kUnread;
            recorded.starred[index] = found->flags & kStarred;
            // The archive is still to write its body, or its title in the
            // index.
            if (found->flags & (kNotIndexed | kNotFetched)) {
                const EntryTexts texts = entry.readTexts();
                if ((found->flags & kNotIndexed) || !texts.body.isEmpty())
                    recording.jobs.append(JobOf(found->id, entry, texts, keys.at(index)));
            }
            continue;
        }
        recorded.unread[index] = true;
        if (!freshAt.contains(keys.at(index)))
            fresh.append(index);
        freshAt.insert(keys.at(index), index); // the first given is the one kept
    }
    if (!fresh.isEmpty() && kind == Transaction::Kind::Read)
        return std::nullopt;
    if (!fresh.isEmpty()) {
        for (qsizetype &index : fresh)
            index = freshAt.value(keys.at(index));
        // Past the limit of entries of the feed the oldest go, before the
        // new ones are written: the pages they free take the new ones, and
        // the file does not grow by what it is about to free. A feed that
        // lists more entries than the limit keeps as many as it lists: else
        // those past the limit would come back new each time.
        const qsizetype kept = std::max(qsizetype(limits.entriesPerFeed), entries.size());
        recording.pruned = knownCount + fresh.size() > kept;
        if (recording.pruned)
            KeepNewest(database, row.id, kept - fresh.size());
        const QList<EntryId> ids = InsertEntries(database, row.id, now, entries, keys, fresh);
        QHash<KeptKey, EntryId> idOf;
        for (qsizetype at = 0; at < fresh.size(); ++at) {
            const qsizetype index = fresh.at(at);
            idOf.insert(keys.at(index), ids.at(at));
            recording.jobs.append(JobOf(ids.at(at), entries.at(index), entries.at(index).readTexts(), keys.at(index)));
        }
        for (qsizetype index = 0; index < entries.size(); ++index)
            if (!recorded.ids.at(index))
                recorded.ids[index] = idOf.value(keys.at(index));
    }
    recorded.unreadCount = UnreadCountOf(database, feed);
    transaction.commit();

    std::sort(fresh.begin(), fresh.end());
    recorded.newKeys.reserve(fresh.size());
    for (const qsizetype index : fresh)
        recorded.newKeys.append(entries.at(index).key);
    return recording;
}

} // namespace

Recording RecordEntries(const QSqlDatabase &database, const QString &feed, const QList<SeenEntry> &entries, qint64 now,
                        const StoreLimits &limits, Watched watched)
{
    QList<KeptKey> keys;
    keys.reserve(entries.size());
    for (const SeenEntry &entry : entries)
        keys.append(KeepKey(entry.key));
    // Most recordings find every entry known: they read without waiting for
    // the write lock, and write nothing. One that finds new entries reads
    // again holding the lock, as another copy may have written since.
    if (std::optional<Recording> known =
            Record(database, feed, entries, keys, now, limits, watched, Transaction::Kind::Read))
        return std::move(*known);
    return *Record(database, feed, entries, keys, now, limits, watched, Transaction::Kind::Write);
}

QList<KnownEntry> KnownEntriesOf(const QSqlDatabase &database, const QString &feed)
{
    QSqlQuery select = Prepare(database,
                               QStringLiteral("SELECT key, long_hash, id, read_at IS NOT NULL, starred "
                                              "FROM entries WHERE feed = (SELECT id FROM feeds "
                                              "WHERE address = ?)"));
    select.addBindValue(TextValue(feed));
    Run(select);
    QList<KnownEntry> entries;
    while (NextRow(select))
        entries.append({select.value(2).toLongLong(), KeyOf(select, 0),
                        EntryMarks{select.value(3).toBool(), select.value(4).toBool()}});
    return entries;
}

std::optional<QString> FeedOfEntry(const QSqlDatabase &database, EntryId id)
{
    QSqlQuery select = Prepare(
        database, QStringLiteral("SELECT address FROM feeds WHERE id = (SELECT feed FROM entries WHERE id = ?)"));
    select.addBindValue(id);
    Run(select);
    if (!NextRow(select))
        return std::nullopt;
    return select.value(0).toString();
}

void ChangeMark(const QSqlDatabase &database, EntryId id, MarkChange change, qint64 now)
{
    QString statement;
    switch (change) {
    case MarkChange::Read:
        statement = QStringLiteral("UPDATE entries SET read_at = ? WHERE id = ? AND read_at IS NULL");
        break;
    case MarkChange::Unread: statement = QStringLiteral("UPDATE entries SET read_at = NULL WHERE id = ?"); break;
    case MarkChange::Star: statement = QStringLiteral("UPDATE entries SET starred = 1 WHERE id = ?"); break;
    case MarkChange::Unstar: statement = QStringLiteral("UPDATE entries SET starred = 0 WHERE id = ?"); break;
    }
    Transaction transaction(database);
    QSqlQuery update = Prepare(database, statement);
    if (change == MarkChange::Read)
        update.addBindValue(now);
    update.addBindValue(id);
    Run(update);
    transaction.commit();
}

EntryId EntryByKey(const QSqlDatabase &database, const QString &feed, const KeptKey &key)
{
    QSqlQuery select = Prepare(database,
                               QStringLiteral("SELECT id FROM entries WHERE feed = (SELECT id FROM feeds "
                                              "WHERE address = ?) AND key = ? AND long_hash IS ?"));
    select.addBindValue(TextValue(feed));
    select.addBindValue(TextValue(key.text));
    select.addBindValue(HashValue(key));
    Run(select);
    return NextRow(select) ? select.value(0).toLongLong() : 0;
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
    transaction.commit();
}

MarkAnswer MarksOf(const QSqlDatabase &database, EntryId id)
{
    QSqlQuery select = Prepare(database,
                               QStringLiteral("SELECT e.read_at IS NOT NULL, e.starred, f.unread "
                                              "FROM entries e JOIN feeds f ON f.id = e.feed WHERE e.id = ?"));
    select.addBindValue(id);
    Run(select);
    if (!NextRow(select))
        return {};
    return {true, {select.value(0).toBool(), select.value(1).toBool()}, select.value(2).toInt()};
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

void SetWatchedFeeds(const QSqlDatabase &database, const QSet<QString> &watched, qint64 now)
{
    Transaction transaction(database);
    QSqlQuery all = Prepare(database,
                            QStringLiteral("UPDATE feeds SET unwatched_since = ? "
                                           "WHERE unwatched_since IS NULL"));
    all.addBindValue(now);
    Run(all);
    QSqlQuery one = Prepare(database, QStringLiteral("UPDATE feeds SET unwatched_since = NULL WHERE address = ?"));
    for (const QString &feed : watched) {
        one.bindValue(0, TextValue(feed));
        Run(one);
    }
    transaction.commit();
}

bool PruneUnwatched(const QSqlDatabase &database, qint64 now, const StoreLimits &limits)
{
    const qint64 since = now - qint64(limits.unwatchedDays) * 24 * 3600 * 1000;
    // Most openings find nothing to prune, and take no write lock.
    QSqlQuery due = Prepare(database,
                            QStringLiteral("SELECT 1 FROM entries WHERE starred = 0 AND feed IN "
                                           "(SELECT id FROM feeds WHERE unwatched_since < ?) LIMIT 1"));
    due.addBindValue(since);
    Run(due);
    if (!NextRow(due))
        return false;
    due.finish();
    Transaction transaction(database);
    QSqlQuery prune = Prepare(database,
                              QStringLiteral("DELETE FROM entries WHERE starred = 0 AND feed IN "
                                             "(SELECT id FROM feeds WHERE unwatched_since < ?)"));
    prune.addBindValue(since);
    Run(prune);
    transaction.commit();
    return true;
}

QHash<QString, FetchValidators> ValidatorsOfFeeds(const QSqlDatabase &database)
{
    QSqlQuery select = Run(database,
                           QStringLiteral("SELECT address, etag, last_modified FROM feeds "
                                          "WHERE etag != '' OR last_modified != ''"));
    QHash<QString, FetchValidators> validators;
    while (NextRow(select))
        validators.insert(select.value(0).toString(), {select.value(1).toString(), select.value(2).toString()});
    return validators;
}

namespace {

// Sets a column of a feed's row, making the row when the feed is new.
void SetFeedColumns(const QSqlDatabase &database, const QString &feed, const QString &assignments,
                    const QVariantList &values)
{
    Transaction transaction(database);
    QSqlQuery add = Prepare(database, QStringLiteral("INSERT OR IGNORE INTO feeds (address) VALUES (?)"));
    add.addBindValue(TextValue(feed));
    Run(add);
    QSqlQuery update = Prepare(database, QStringLiteral("UPDATE feeds SET %1 WHERE address = ?").arg(assignments));
    for (const QVariant &value : values)
        update.addBindValue(value);
    update.addBindValue(TextValue(feed));
    Run(update);
    transaction.commit();
}

} // namespace

void SetValidators(const QSqlDatabase &database, const QString &feed, const FetchValidators &validators)
{
    SetFeedColumns(database, feed, QStringLiteral("etag = ?, last_modified = ?"),
                   {TextValue(validators.etag), TextValue(validators.lastModified)});
}

void SetFeedTitle(const QSqlDatabase &database, const QString &feed, const QString &title)
{
    // A feed's title seldom changes: read first, most recordings write
    // nothing, and the log does not grow by a page for each feed checked.
    QSqlQuery same = Prepare(database, QStringLiteral("SELECT 1 FROM feeds WHERE address = ? AND title = ?"));
    same.addBindValue(TextValue(feed));
    same.addBindValue(TextValue(title));
    Run(same);
    if (NextRow(same))
        return;
    same.finish();
    SetFeedColumns(database, feed, QStringLiteral("title = ?"), {TextValue(title)});
}

} // namespace Tovrel
