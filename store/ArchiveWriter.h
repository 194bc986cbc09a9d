#pragma once

#include "store/EntryQueries.h"
#include "store/SqlStatement.h"
#include "store/StoreAccess.h"
#include "store/StoreLimits.h"
#include "store/WriteTurn.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Tovrel {

// A recording handed to the archive's thread: one of many new entries, or
// one whose answer may follow (EntryStore::Answer).
struct RecordingJob {
    quint64 handedOver = 0; // its number, given by the caller
    QString feed;
    QList<SeenEntry> entries;
    qint64 at = 0; // when the entries were seen, in milliseconds since 1970 UTC
    Watched watched = Watched::Unknown;
};

// What became of a recording handed over: its answer once read and
// written, or why it was not.
struct RecordingDone {
    quint64 handedOver = 0;
    QString feed;
    std::optional<SqlFailure> failure;
    RecordedFeed answer;
};

// Writes, on a thread of its own with its own connection to the store, what
// the caller of a recording does not wait for: recordings of many entries,
// each in one transaction as long as it takes, and the archive's
// bodies and full-text index, a short transaction at a time. The texts of
// the entries handed over are read here, from the entries as their feeds
// gave them, as soon as they come, so that their documents are let go. It
// also takes entries that left the store out of the index, gives the
// titles of entries of earlier versions of the store to the index, merges
// the index, and keeps the store under its ceiling by dropping bodies. It
// takes its turns at the write lock with the caller's thread (WriteTurn).
//
// What it cannot write (a disk full or read-only, a store it cannot open)
// it leaves: a recording is told back as not written; the entries stay
// without body or index, and the next recording of their feed hands them
// over again. A store another copy keeps busy it waits out. Its work
// waiting in memory is bounded: past kMaxHandedJobs entries handed over,
// or kMaxQueuedUnits of their texts, the entries handed over are left for
// the next recording too.
class ArchiveWriter {
public:
    // The entries handed over for their bodies and index, their texts not
    // read yet, at most.
    static constexpr qsizetype kMaxHandedJobs = 250000;
    // The UTF-16 units of their texts read and waiting at most.
    static constexpr qsizetype kMaxQueuedUnits = 32 * 1024 * 1024;
    // How long closing waits for the work under way, in milliseconds.
    static constexpr int kFlushMs = 5000;

    // done is called on the writer's thread each time a recording handed
    // over has been written or given up (takeDone() tells which).
    ArchiveWriter(const QString &path, StoreAccess access, const StoreLimits &limits, WriteTurn &turn,
                  std::function<void()> done);
    // finish().
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter &) = delete;
    ArchiveWriter &operator=(const ArchiveWriter &) = delete;

    void record(RecordingJob job);
    // The recordings written or given up since the last call, in order.
    QList<RecordingDone> takeDone();
    // The jobs of one recording, of one feed.
    void add(QList<ArchiveJob> jobs);
    // Whether entries of the feed handed over are still to be written: a
    // recording of it need not hand them over again.
    bool archives(const QString &feed);
    // Entries have left the store: their bodies and index go.
    void entriesDropped();
    // Waits until nothing is waiting, at most timeoutMs; whether it came to
    // that.
    bool waitUntilIdle(int timeoutMs);
    // Writes what is waiting, the recordings first, for kFlushMs at most,
    // and ends the thread; what it wrote stays for takeDone().
    void finish();
    // Whether the writer found the store damaged; it then writes no more.
    bool foundDamage() const { return damaged_; }

private:
    // The entries handed over, their texts not read yet, in the lists they
    // were handed over in: a list of many is queued at once, which the
    // caller waits for.
    class Handed {
    public:
        bool empty() const { return count_ == 0; }
        // Queues as many as there is room for; how many.
        qsizetype append(QList<ArchiveJob> jobs);
        QList<ArchiveJob> take(qsizetype most);
        void clear();

    private:
        std::deque<QList<ArchiveJob>> lists_;
        qsizetype taken_ = 0; // of the first list
        qsizetype count_ = 0;
    };
    // An entry whose texts were read, waiting for its body and index.
    struct ReadJob {
        EntryId id = 0;
        QString feed;
        std::optional<QString> link; // none: the link is the key
        QString published;
        QString body;
        qsizetype units() const { return (link ? link->size() : 0) + published.size() + body.size(); }
    };
    static ReadJob readTexts(const ArchiveJob &job);

    // Reads the texts of entries handed over; whether some were.
    bool readHanded(std::unique_lock<std::mutex> &lock);
    // Queues entries read, as many as there is room for.
    void queue(std::vector<ReadJob> read);
    // A job of a feed written, or left.
    void jobDone(const QString &feed);
    void run();

    const QString path_;
    const StoreAccess access_;
    const StoreLimits limits_;
    WriteTurn &turn_;
    const std::function<void()> done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<RecordingJob> recordings_;
    QList<RecordingDone> recorded_;
    Handed handed_;
    QHash<QString, qsizetype> inHand_; // the jobs of each feed handed over and not yet written
    std::deque<ReadJob> queue_;
    qsizetype queuedUnits_ = 0;
    bool dropped_ = true; // the store may hold dropped entries: it is looked at once opened
    bool backlog_ = true; // titles of earlier versions of the store may wait for the index
    bool merging_ = true; // the index may have segments to merge
    bool stopping_ = false;
    bool working_ = false;
    std::atomic<bool> damaged_ = false;
    std::thread thread_;
};

} // namespace Tovrel
