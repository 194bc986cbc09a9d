#include "store/EntryQueries.h"

#include "store/ListedKeys.h"
#include "store/SqlStatement.h"

#include <QVariant>
#include <algorithm>
#include <functional>
#include <vector>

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

QString InsertStatement(qsizetype rows)
{
    // The feed and the time come first, once for all the rows.
    QString statement = QStringLiteral("INSERT INTO entries (feed, first_seen, key, long_hash, title) "
                                       "SELECT ?, ?, column1, column2, column3 FROM (VALUES (?, ?, ?)");
    for (qsizetype row = 1; row < rows; ++row)
        statement += QStringLiteral(", (?, ?, ?)");
    return statement + QLatin1Char(')');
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

// Calls held(key, long hash, entry) for every entry the store holds of a
// feed, in one statement: what it held at one moment. The key is valid
// for the call only. The feed's number; 0 when the store has no row for
// it.
qint64 WalkHeldEntries(const QSqlDatabase &database, const QString &feed,
                       const std::function<void(QStringView, std::optional<qint64>, const HeldEntry &)> &held)
{
    // As few columns as will do: a recording of a large feed reads every
    // entry the store holds of it.
    RawRows rows(database,
                 "SELECT f.id, e.id, e.key, e.long_hash, (e.read_at IS NOT NULL) + 2 * (e.starred != 0) "
                 "+ 4 * (e.body_state != 0) + 8 * (e.indexed != 0) "
                 "FROM feeds f LEFT JOIN entries e ON e.feed = f.id WHERE f.address = ?");
    rows.bind(1, feed);
    qint64 feedId = 0;
    while (rows.next()) {
        feedId = rows.integer(0);
        if (rows.isNull(1))
            break; // a feed of no entries
        const qint64 flags = rows.integer(4);
        held(rows.textView(2), rows.isNull(3) ? std::nullopt : std::optional<qint64>(rows.integer(3)),
             {rows.integer(1), EntryMarks{bool(flags & 1), bool(flags & 2)}, bool(flags & 4), bool(flags & 8)});
    }
    return feedId;
}

} // namespace

HeldFeed ReadHeldFeed(const QSqlDatabase &database, const QString &feed, qsizetype expected)
{
    HeldFeed held;
    held.entries.reserve(expected);
    held.id =
        WalkHeldEntries(database, feed, [&](QStringView key, std::optional<qint64> longHash, const HeldEntry &entry) {
            held.entries.insert({key.toString(), longHash}, entry);
        });
    return held;
}

QList<KeptKey> KeysOf(const QList<SeenEntry> &entries)
{
    QList<KeptKey> keys;
    keys.reserve(entries.size());
    for (const SeenEntry &entry : entries)
        keys.append(KeepKey(entry.key));
    return keys;
}

RecordingPlan PlanRecording(const QSqlDatabase &database, const QString &feed, const QList<SeenEntry> &entries,
                            const QList<KeptKey> &keys, bool withJobs)
{
    const ListedKeys listed(keys);
    // The entries held, by the first position their key is given at; a
    // number of 0 for one not held.
    std::vector<HeldEntry> found(size_t(entries.size()));
    int unread = 0;
    RecordingPlan plan;
    plan.feedId =
        WalkHeldEntries(database, feed, [&](QStringView key, std::optional<qint64> longHash, const HeldEntry &entry) {
            ++plan.held;
            unread += entry.marks.read ? 0 : 1;
            plan.newest = std::max(plan.newest, entry.id);
            if (const qsizetype at = listed.find(key, longHash); at >= 0)
                found[size_t(at)] = entry;
        });

    RecordedFeed &answer = plan.answer;
    answer.firstTime = plan.feedId == 0;
    answer.unread.resize(entries.size());
    answer.starred.resize(entries.size());
    answer.ids.resize(entries.size());
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const qsizetype first = listed.first(index);
        const HeldEntry &held = found[size_t(first)];
        if (!held.id) {
            answer.unread[index] = true;
            if (first == index) {
                plan.fresh.append(index);
                answer.newKeys.append(entries.at(index).key);
            }
            continue;
        }
        answer.ids[index] = held.id;
        answer.unread[index] = !held.marks.read;
        answer.starred[index] = held.marks.starred;
        // The archive is still to write its title in the index, or a body
        // it was not given before.
        if (withJobs && first == index && (!held.indexed || (!held.bodyGiven && entries.at(index).hasBody)))
            plan.jobs.append({held.id, feed, entries, index});
    }
    std::reverse(plan.fresh.begin(), plan.fresh.end());
    answer.unreadCount = unread + int(plan.fresh.size());
    return plan;
}

Recording WriteRecording(const QSqlDatabase &database, const QString &feed, const QList<SeenEntry> &entries,
                         const QList<KeptKey> &keys, const RecordingPlan &planned, qint64 now,
                         const StoreLimits &limits, Watched watched)
{
    Transaction transaction(database);
    // Another copy of the program that wrote entries of the feed since the
    // plan was read gave them larger numbers than any the plan saw.
    QSqlQuery newest = Prepare(database,
                               QStringLiteral("SELECT coalesce(max(e.id), 0) FROM feeds f JOIN entries e "
                                              "ON e.feed = f.id WHERE f.address = ?"));
    newest.addBindValue(TextValue(feed));
    Run(newest);
    std::optional<RecordingPlan> replanned;
    if (NextRow(newest) && newest.value(0).toLongLong() != planned.newest)
        replanned = PlanRecording(database, feed, entries, keys);
    newest.finish();
    const RecordingPlan &plan = replanned ? *replanned : planned;
    Recording recording{plan.answer, plan.jobs, false};
    RecordedFeed &recorded = recording.answer;
    const FeedRow row = FindOrAddFeed(database, feed, now, watched);
    recorded.firstTime = row.created;
    if (!plan.fresh.isEmpty()) {
        // Past the limit of entries of the feed the oldest go, before the
        // new ones are written: the pages they free take the new ones, and
        // the file does not grow by what it is about to free. A feed that
        // lists more entries than the limit keeps as many as it lists: else
        // those past the limit would come back new each time.
        const qsizetype kept = std::max(qsizetype(limits.entriesPerFeed), entries.size());
        recording.pruned = plan.held + plan.fresh.size() > kept;
        if (recording.pruned)
            KeepNewest(database, row.id, kept - plan.fresh.size());
        const QList<EntryId> ids = InsertEntries(database, row.id, now, entries, keys, plan.fresh);
        QHash<KeptKey, EntryId> idOf;
        for (qsizetype at = 0; at < plan.fresh.size(); ++at) {
            const qsizetype index = plan.fresh.at(at);
            idOf.insert(keys.at(index), ids.at(at));
            recording.jobs.append({ids.at(at), feed, entries, index});
        }
        for (qsizetype index = 0; index < entries.size(); ++index)
            if (!recorded.ids.at(index))
                recorded.ids[index] = idOf.value(keys.at(index));
    }
    recorded.unreadCount = UnreadCountOf(database, feed);
    transaction.commit();
    return recording;
}

Recording RecordEntries(const QSqlDatabase &database, const QString &feed, const QList<SeenEntry> &entries, qint64 now,
                        const StoreLimits &limits, Watched watched)
{
    const QList<KeptKey> keys = KeysOf(entries);
    // Most recordings find every entry known: they read without waiting for
    // the write lock, and write nothing.
    RecordingPlan plan = PlanRecording(database, feed, entries, keys);
    if (plan.fresh.isEmpty() && plan.feedId != 0)
        return {std::move(plan.answer), std::move(plan.jobs), false};
    return WriteRecording(database, feed, entries, keys, plan, now, limits, watched);
}

bool HoldsFeed(const QSqlDatabase &database, const QString &feed)
{
    QSqlQuery select = Prepare(database, QStringLiteral("SELECT 1 FROM feeds WHERE address = ?"));
    select.addBindValue(TextValue(feed));
    Run(select);
    return NextRow(select);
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
    SetFeedColumns(database, feed, QStringLiteral("title = ?"), {TextValue(title)});
}

std::optional<QString> TitleOf(const QSqlDatabase &database, const QString &feed)
{
    QSqlQuery select = Prepare(database, QStringLiteral("SELECT title FROM feeds WHERE address = ?"));
    select.addBindValue(TextValue(feed));
    Run(select);
    if (!NextRow(select))
        return std::nullopt;
    return select.value(0).toString();
}

} // namespace Tovrel
