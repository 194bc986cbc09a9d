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
// write, with what it writes there: its body and title, and its link and
// publication date (the marks do not need them, and the caller does not
// wait for them).
struct ArchiveJob {
    EntryId id = 0;
    QString title;
    QString body;
    std::optional<QString> link; // none: the link is the key
    QString published;
};

struct Recording {
    RecordedFeed answer;
    QList<ArchiveJob> jobs;
    bool pruned = false; // entries past the limit of the feed's left the store
};

// Whether a feed is watched, as far as the store has been told.
enum class Watched { Unknown, Yes, No };

// Records the entries a feed lists now. New entries are written in the
// reverse of the order given, so that the first a feed lists (its newest)
// comes first in the archive; past the limit of entries of a feed (or the
// entries it lists now, when they are more) the oldest unstarred ones go.
Recording RecordEntries(const QSqlDatabase &database, const QString &feed, const QList<SeenEntry> &entries, qint64 now,
                        const StoreLimits &limits, Watched watched);

// An entry of a feed as the store holds it, read without the write lock.
struct KnownEntry {
    EntryId id = 0;
    KeptKey key;
    EntryMarks marks;
};
QList<KnownEntry> KnownEntriesOf(const QSqlDatabase &database, const QString &feed);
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

} // namespace Tovrel
