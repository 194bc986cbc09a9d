#pragma once

#include "store/EntryTypes.h"
#include "store/KeptKey.h"
#include "store/StoreLimits.h"

#include <QHash>
#include <QSet>
#include <optional>

class QSqlDatabase;

namespace Tovrel {

// What the store reads and writes, each change in one transaction, on a
// store with the tables of kSchemaVersion. Times are in milliseconds since
// 1970 UTC. These throw SqlFailure.

// An entry whose body or place in the index the archive is still to
// write: its number, and the entry as its feed gave it, whose texts the
// archive reads on its own thread (the caller does not wait for them). The
// jobs of one recording share the list of its entries.
struct ArchiveJob {
    EntryId id = 0;
    QString feed;
    QList<SeenEntry> entries;
    qsizetype index = 0;
    const SeenEntry &entry() const { return entries.at(index); }
};

// An entry of a feed as the store holds it.
struct HeldEntry {
    EntryId id = 0;
    EntryMarks marks;
    bool bodyGiven = false; // a recording gave its body (BodyState other than NotYetFetched)
    bool indexed = false;   // it is in the full-text index
};

// What the store holds of a feed, read at one moment.
struct HeldFeed {
    qint64 id = 0; // 0: the store has no row for the feed
    QHash<KeptKey, HeldEntry> entries;
};

// Reads what the store holds of a feed, without the write lock: in one
// statement, so that it is what the store held at one moment. Room is made
// for the entries expected at once.
HeldFeed ReadHeldFeed(const QSqlDatabase &database, const QString &feed, qsizetype expected = 0);

// A recording of a feed's entries, planned from what the store holds of
// the feed.
struct RecordingPlan {
    qint64 feedId = 0;  // 0: the store has no row for the feed
    EntryId newest = 0; // the number of its newest entry; 0: it has none
    qsizetype held = 0; // the entries the store holds of it
    // Its answer, the entries not held yet new and unread, with no number.
    RecordedFeed answer;
    // The entries not held, by their position in the entries given, each
    // key once (the first given), in the order they are to be written: the
    // reverse of the order given, so that the first a feed lists (its
    // newest) comes first in the archive.
    QList<qsizetype> fresh;
    // The entries held whose body or place in the index the archive is
    // still to write.
    QList<ArchiveJob> jobs;
};
// Reads what the store holds of the feed, without the write lock, in one
// statement: what it held at one moment. Without jobs when the archive has
// the feed's in hand already.
RecordingPlan PlanRecording(const QSqlDatabase &database, const QString &feed, const QList<SeenEntry> &entries,
                            const QList<KeptKey> &keys, bool withJobs = true);

struct Recording {
    RecordedFeed answer;
    QList<ArchiveJob> jobs;
    bool pruned = false; // entries past the limit of the feed's left the store
};

// Whether a feed is watched, as far as the store has been told.
enum class Watched { Unknown, Yes, No };

// Writes what a plan found new, in one transaction: past the limit of
// entries of a feed (or the entries it lists now, when they are more) the
// oldest unstarred ones go first. Planned again first when another copy
// of the program wrote entries of the feed since the plan was read.
Recording WriteRecording(const QSqlDatabase &database, const QString &feed, const QList<SeenEntry> &entries,
                         const QList<KeptKey> &keys, const RecordingPlan &planned, qint64 now,
                         const StoreLimits &limits, Watched watched);
// Plans and writes, taking the write lock only if there are new entries.
Recording RecordEntries(const QSqlDatabase &database, const QString &feed, const QList<SeenEntry> &entries, qint64 now,
                        const StoreLimits &limits, Watched watched);
QList<KeptKey> KeysOf(const QList<SeenEntry> &entries);

// Whether the store has a row for the feed.
bool HoldsFeed(const QSqlDatabase &database, const QString &feed);
// The feed an entry belongs to; nothing for an entry the store does not
// hold.
std::optional<QString> FeedOfEntry(const QSqlDatabase &database, EntryId id);

enum class MarkChange { Read, Unread, Star, Unstar };
void ChangeMark(const QSqlDatabase &database, EntryId id, MarkChange change, qint64 now);
// The entry of a feed with the key; 0 when there is none.
EntryId EntryByKey(const QSqlDatabase &database, const QString &feed, const KeptKey &key);
void MarkFeedRead(const QSqlDatabase &database, const QString &feed, qint64 now);
MarkAnswer MarksOf(const QSqlDatabase &database, EntryId id);
int UnreadCountOf(const QSqlDatabase &database, const QString &feed);
QHash<QString, int> UnreadCountsOf(const QSqlDatabase &database);

// Which feeds are watched: the others are no longer watched from now on,
// unless they were already.
void SetWatchedFeeds(const QSqlDatabase &database, const QSet<QString> &watched, qint64 now);
// Removes the entries, starred ones aside, of the feeds no longer watched
// for longer than the limits keep them; whether there were such feeds.
bool PruneUnwatched(const QSqlDatabase &database, qint64 now, const StoreLimits &limits);
// The validators of every feed whose server sent some.
QHash<QString, FetchValidators> ValidatorsOfFeeds(const QSqlDatabase &database);
void SetValidators(const QSqlDatabase &database, const QString &feed, const FetchValidators &validators);
void SetFeedTitle(const QSqlDatabase &database, const QString &feed, const QString &title);
// The feed's title as last set; nothing for a feed the store has no row of.
std::optional<QString> TitleOf(const QSqlDatabase &database, const QString &feed);

} // namespace Tovrel
