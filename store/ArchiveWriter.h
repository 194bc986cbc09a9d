#pragma once

#include "store/EntryQueries.h"
#include "store/StoreLimits.h"

#include <QSet>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Tovrel {

// Writes the archive's bodies and full-text index on a thread of its own,
// with its own connection to the store, so that the caller of a recording
// never waits on them: it hands over the entries to write and goes on. It
// also takes entries that left the store out of the index, gives the
// titles of entries of earlier versions of the store to the index, and
// keeps the store under its ceiling by dropping bodies, and takes the
// log into the database for the caller's connection, whose commits then
// never wait for the disk (SqlConnection::leaveCheckpoints).
//
// What it cannot write (a disk full or read-only, a store it cannot open)
// it leaves: the entries stay without body or index, and the next
// recording of their feed hands them over again. Its work waiting in
// memory is bounded: past kMaxQueuedUnits, entries handed over are left
// for the next recording too.
class ArchiveWriter {
public:
    // The UTF-16 units of titles and bodies waiting at most.
    static constexpr qsizetype kMaxQueuedUnits = 32 * 1024 * 1024;
    // How long closing waits for the work under way, in milliseconds.
    static constexpr int kFlushMs = 5000;

    ArchiveWriter(const QString &path, const StoreLimits &limits);
    // Writes what is waiting, for kFlushMs at most, and ends the thread.
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter &) = delete;
    ArchiveWriter &operator=(const ArchiveWriter &) = delete;

    void add(const QList<ArchiveJob> &jobs);
    // Entries have left the store: their bodies and index go.
    void entriesDropped();
    // The log has grown: it is taken into the database, without waiting
    // for the readers and writers of the moment; what they hold is taken
    // the next time.
    void checkpoint();
    // Waits until nothing is waiting, at most timeoutMs; whether it came to
    // that.
    bool waitUntilIdle(int timeoutMs);
    // Whether the writer found the store damaged; it then writes no more.
    bool foundDamage() const { return damaged_; }

private:
    void run();

    const QString path_;
    const StoreLimits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<ArchiveJob> queue_;
    QSet<EntryId> queued_;
    qsizetype queuedUnits_ = 0;
    bool dropped_ = true; // the store may hold dropped entries: it is looked at once opened
    bool backlog_ = true; // titles of earlier versions of the store may wait for the index
    bool checkpoint_ = false;
    bool stopping_ = false;
    bool working_ = false;
    std::atomic<bool> damaged_ = false;
    std::thread thread_;
};

} // namespace Tovrel
