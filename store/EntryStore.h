#pragma once

#include "core/Error.h"
#include "store/Clock.h"
#include "store/EntryTypes.h"
#include "store/PendingChanges.h"
#include "store/StoreLimits.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSqlDatabase;

namespace Tovrel {

class ArchiveWriter;
class BodyPacker;
class SqlConnection;
struct SqlFailure;

// Every entry the reader has seen, with its marks (read, starred) and its
// body, kept in an SQLite database that other copies of the program may
// use at the same time; searchable (archive()).
//
// Nothing it does throws, and nothing it does waits long: the marks are
// written at once; the bodies and the search index a moment later, on a
// thread of the archive's own (ArchiveWriter), which also takes the
// write-ahead log into the database. A store kept busy by
// another copy of the program, or that the disk refuses to write, keeps
// the changes it could not write in memory and answers as if they were
// written; it tries again at a later call, waiting longer each time it
// fails (from kFirstBackOffMs to kLastBackOffMs). A store that cannot be
// opened at all keeps no marks until the program is started again; a
// damaged database file costs its marks, nothing more: it is moved aside
// and a new store begun in its place. What the user must be told comes out
// of takeProblem(). Used on the thread that made it, as Qt's database
// connections are.
class EntryStore {
public:
    static constexpr qint64 kFirstBackOffMs = 1000;
    static constexpr qint64 kLastBackOffMs = 64000;
    static constexpr int kArchivePage = 100;

    // Opens the store at path, or makes it.
    explicit EntryStore(const QString &path, Clock clock = SystemClock, const StoreLimits &limits = {});
    // Writes what waits (the changes a busy store kept in memory, once; the
    // bodies and index for ArchiveWriter::kFlushMs at most).
    ~EntryStore();
    EntryStore(const EntryStore &) = delete;
    EntryStore &operator=(const EntryStore &) = delete;

    // Whether the store keeps marks: false once it could not be opened.
    bool available() const { return !givenUp_; }
    // What went wrong that the user must be told (a damaged file moved
    // aside, a store that keeps no marks, a store that cannot be written
    // for now), each once, oldest first; then nothing.
    std::optional<Error> takeProblem();

    // Records the entries a feed lists now: those not seen before are kept,
    // unread, with the time they were first seen; their bodies and search
    // index follow on the archive's thread.
    RecordedFeed record(const QString &feed, const QList<SeenEntry> &entries);
    // The feeds watched now, at the start and after each change: the
    // entries of the others are kept for StoreLimits::unwatchedDays after
    // they stopped being watched, starred ones always. Until the store is
    // told, no feed counts as no longer watched.
    void setWatchedFeeds(const QSet<QString> &feeds);

    MarkAnswer markRead(EntryId id);
    MarkAnswer markUnread(EntryId id);
    MarkAnswer star(EntryId id);
    MarkAnswer unstar(EntryId id);
    // Marks read the entry of a feed by its key: one recorded while the
    // store was busy has no number yet.
    void markRead(const QString &feed, const QString &key);
    void markAllRead(const QString &feed);
    int unreadCount(const QString &feed);
    // Every feed with unread entries, with their count.
    QHash<QString, int> unreadCounts();

    // A page of the archive, newest first: see ArchivePage.
    ArchivePage archive(const ArchiveQuery &query, EntryId before = 0, int limit = kArchivePage);
    // An entry whole; nothing for one the store does not hold.
    std::optional<ArchivedEntry> entry(EntryId id);

    // What the servers said of the copies of their feeds fetched last, by
    // feed; a feed whose server said nothing is left out.
    QHash<QString, FetchValidators> fetchValidators();
    void setFetchValidators(const QString &feed, const FetchValidators &validators);
    // The feed's title as last seen: the archive names the feed by it.
    void setFeedTitle(const QString &feed, const QString &title);

    // Waits until the bodies and index handed to the archive's thread are
    // written, at most timeoutMs; whether they are.
    bool finishArchiving(int timeoutMs = 30000);

private:
    using Work = std::function<void(const QSqlDatabase &)>;
    bool attempt(const Work &work);
    bool writable();
    void flushPending();
    void apply(const PendingChanges::Timed &timed);
    void wait(const SqlFailure &failure);
    MarkAnswer mark(EntryId id, MarkChange change);
    RecordedFeed recordLater(const QString &feed, const QList<SeenEntry> &entries);
    void open();
    void moveAside(const SqlFailure &damage);
    void giveUp(const Error &problem);
    qint64 now() const;

    QString path_;
    Clock clock_;
    StoreLimits limits_;
    std::unique_ptr<SqlConnection> connection_;
    std::unique_ptr<ArchiveWriter> writer_;
    std::unique_ptr<BodyPacker> packer_; // for the bodies this thread reads
    std::optional<QSet<QString>> watched_;
    PendingChanges pending_;
    qint64 retryAt_ = 0;
    qint64 backOffMs_ = kFirstBackOffMs;
    bool givenUp_ = false;
    bool movedAside_ = false;
    bool toldWaiting_ = false;
    QList<Error> problems_;
};

} // namespace Tovrel
