#pragma once

#include "core/Error.h"
#include "store/Clock.h"
#include "store/EntryTypes.h"
#include "store/PendingChanges.h"
#include "store/StoreLimits.h"
#include "store/WriteTurn.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QSqlDatabase;

namespace Tovrel {

class ArchiveWriter;
class BodyPacker;
class SqlConnection;
struct HeldFeed;
struct SqlFailure;

// Every entry the reader has seen, with its marks (read, starred) and its
// body, kept in an SQLite database that other copies of the program may
// use at the same time; searchable (archive()).
//
// Nothing it does throws, and nothing it does waits long: the marks are
// written at once; the bodies and the search index a moment later, on a
// thread of the archive's own (ArchiveWriter), and so are the new entries
// of a recording of many (RecordedFeed::writing), whose answer is what it
// will be once they are written. Changes the store has not written yet
// (those of a feed whose recording the archive's thread is writing, those
// made while it writes one of many) wait in memory, and its answers are as
// if they were written. A store kept busy by another copy of the program,
// or that the disk refuses to write, keeps the changes it could not write
// in memory too; it tries again at a later call, waiting longer each time
// it fails (from kFirstBackOffMs to kLastBackOffMs). A store that cannot
// be opened at all keeps no marks until the program is started again; a
// damaged database file costs its marks, nothing more: it is moved aside
// and a new store begun in its place. What the user must be told comes out
// of takeProblem(). Used on the thread that made it, as Qt's database
// connections are; what the archive's thread has written is taken in at
// the next call, or as soon as that thread's event loop runs.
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

    // When a recording answers: at once, or, for a recording of many
    // entries of a feed the store holds whose answer may follow, once the
    // archive's thread has read and written it (the caller then does not
    // wait to read what the store holds of the feed).
    enum class Answer { Now, MayFollow };
    // Records the entries a feed lists now: those not seen before are kept,
    // unread, with the time they were first seen; their bodies and search
    // index follow on the archive's thread, and so do the entries
    // themselves when they are many (RecordedFeed::writing).
    RecordedFeed record(const QString &feed, const QList<SeenEntry> &entries, Answer answer = Answer::Now);
    // Called, on this store's thread, with each recording the archive's
    // thread has written (its answer, the numbers of its entries given).
    void onRecordingWritten(std::function<void(const QString &feed, const RecordedFeed &written)> written);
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

    // Waits until what was handed to the archive's thread is written (the
    // recordings, and what waited behind them, the bodies and the index), at
    // most timeoutMs; whether it is.
    bool finishArchiving(int timeoutMs = 30000);

private:
    using Work = std::function<void(const QSqlDatabase &)>;
    // What a call does to the store: a write takes the window's turn at the
    // write lock (WriteTurn) first.
    enum class Access { Read, Write };
    bool attempt(const Work &work, Access access = Access::Read);
    void run(const Work &work, Access access);
    bool writable();
    bool writableFor(const QString &feed);
    void flushPending();
    // A change other than a recording.
    void apply(const PendingChanges::Timed &timed);
    std::optional<RecordedFeed> recordNow(const QString &feed, const QList<SeenEntry> &entries,
                                          const QList<KeptKey> &keys, qint64 at, quint64 &handedOver);
    void takeInWritten();
    void tellWritten();
    void wait(const SqlFailure &failure);
    MarkAnswer mark(EntryId id, MarkChange change);
    RecordedFeed recordLater(const QString &feed, const QList<SeenEntry> &entries);
    int unreadWithPending(const QSqlDatabase &database, const QString &feed) const;
    Watched watched(const QString &feed) const;
    void open();
    void moveAside(const SqlFailure &damage);
    void giveUp(const Error &problem);
    qint64 now() const;

    QString path_;
    Clock clock_;
    StoreLimits limits_;
    // Where the archive's thread tells that it wrote a recording: an
    // object of this thread's, so that the telling comes in its event loop.
    std::unique_ptr<QObject> told_;
    WriteTurn turn_;
    std::unique_ptr<SqlConnection> connection_;
    std::unique_ptr<ArchiveWriter> writer_;
    std::unique_ptr<BodyPacker> packer_; // for the bodies this thread reads
    std::optional<QSet<QString>> watched_;
    PendingChanges pending_;
    quint64 lastHandedOver_ = 0;
    std::function<void(const QString &, const RecordedFeed &)> written_;
    QList<std::pair<QString, RecordedFeed>> writtenToTell_;
    qint64 retryAt_ = 0;
    qint64 backOffMs_ = kFirstBackOffMs;
    bool refusing_ = false; // the last write was refused: changes wait until retryAt_
    bool closing_ = false;
    bool givenUp_ = false;
    bool movedAside_ = false;
    bool toldWaiting_ = false;
    QList<Error> problems_;
};

} // namespace Tovrel
