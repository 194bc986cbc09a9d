#include "store/ArchiveWriter.h"

#include "core/Error.h"
#include "store/BodyCodec.h"
#include "store/IndexedState.h"
#include "store/SearchText.h"
#include "store/SqlConnection.h"
#include "store/SqlStatement.h"

#include <QVariant>
#include <chrono>
#include <utility>

namespace Tovrel {

namespace {

// A transaction of the writer holds the store's write lock, which the
// caller's marks wait for: each writes this many entries at most, or
// this many UTF-16 units of bodies.
constexpr qsizetype kJobsPerBatch = 200;
constexpr qsizetype kUnitsPerBatch = 2 * 1024 * 1024;
// Entries that left the store, or old titles, taken out of or into the
// index at a time.
constexpr int kRowsPerStep = 200;
// Bodies dropped at a time to come under the ceiling.
constexpr int kBodiesPerDrop = 64;
// How long the writer waits before trying again a store another copy of
// the program keeps busy, or one it could not write, in milliseconds.
constexpr int kFirstRetryMs = 100;
constexpr int kLastRetryMs = 5000;

// The statements of a batch, made once for it, and the packer of bodies.
struct Statements {
    const QSqlDatabase &database;
    BodyPacker &packer;
    QSqlQuery entry;
    QSqlQuery insertBody;
    QSqlQuery markBody;
    QSqlQuery describe;
    QSqlQuery index;
    QSqlQuery unindex;

    Statements(const QSqlDatabase &connection, BodyPacker &bodies)
        : database(connection), packer(bodies),
          entry(Prepare(database, QStringLiteral("SELECT title, body_state, indexed FROM entries WHERE id = ?"))),
          insertBody(Prepare(database, QStringLiteral("INSERT OR REPLACE INTO bodies (id, body) VALUES (?, ?)"))),
          markBody(Prepare(database, QStringLiteral("UPDATE entries SET body_state = ?, indexed = ? WHERE id = ?"))),
          describe(Prepare(database, QStringLiteral("UPDATE entries SET link = ?, published = ? WHERE id = ?"))),
          index(Prepare(database, QStringLiteral("INSERT INTO search (rowid, text) VALUES (?, ?)"))),
          unindex(Prepare(database, QStringLiteral("INSERT INTO search (search, rowid, text) VALUES ('delete', ?, ?)")))
    {
    }

    // The text an entry was given to the index by, from its row.
    QString textIndexed(const QString &title, IndexedState indexed, const QVariant &packedBody)
    {
        if (indexed != IndexedState::TitleAndBody || packedBody.isNull())
            return title;
        return IndexedText(title, packer.unpack(database, packedBody.toByteArray()).value_or(QString()));
    }

    void addToIndex(EntryId id, const QString &text)
    {
        index.bindValue(0, id);
        index.bindValue(1, text);
        Run(index);
    }
    // The index takes an entry out by the very text it was given.
    void takeFromIndex(EntryId id, const QString &text)
    {
        unindex.bindValue(0, id);
        unindex.bindValue(1, text);
        Run(unindex);
    }
    void setLinkAndDate(const ArchiveJob &job)
    {
        describe.bindValue(0, job.link ? TextValue(*job.link) : QVariant());
        describe.bindValue(1, TextValue(job.published));
        describe.bindValue(2, job.id);
        Run(describe);
    }
    void setStates(EntryId id, BodyState body, IndexedState indexed)
    {
        markBody.bindValue(0, int(body));
        markBody.bindValue(1, int(indexed));
        markBody.bindValue(2, id);
        Run(markBody);
    }
};

// The bytes the store's pages hold; free pages, which it writes before it
// grows, are not counted.
qint64 UsedBytes(const QSqlDatabase &database)
{
    const qint64 pages = ValueOf(database, QStringLiteral("PRAGMA page_count")).toLongLong();
    const qint64 free = ValueOf(database, QStringLiteral("PRAGMA freelist_count")).toLongLong();
    return (pages - free) * ValueOf(database, QStringLiteral("PRAGMA page_size")).toLongLong();
}

void WriteJob(Statements &statements, const ArchiveJob &job, bool roomForBodies)
{
    statements.entry.bindValue(0, job.id);
    Run(statements.entry);
    if (!NextRow(statements.entry))
        return; // the entry has left the store since
    const QString title = statements.entry.value(0).toString();
    const BodyState state = BodyState(statements.entry.value(1).toInt());
    const IndexedState indexed = IndexedState(statements.entry.value(2).toInt());
    statements.entry.finish();
    statements.setLinkAndDate(job);
    if (!job.body.isEmpty() && state == BodyState::NotYetFetched) {
        if (indexed == IndexedState::Title)
            statements.takeFromIndex(job.id, title);
        bool cut = false;
        const QString kept = KeptBody(job.body, &cut);
        const QByteArray packed = roomForBodies ? statements.packer.pack(kept) : QByteArray();
        if (packed.isEmpty()) {
            // No room for it, or no memory to pack it.
            statements.addToIndex(job.id, title);
            statements.setStates(job.id, roomForBodies ? BodyState::NotYetFetched : BodyState::NoLongerKept,
                                 IndexedState::Title);
            return;
        }
        statements.insertBody.bindValue(0, job.id);
        statements.insertBody.bindValue(1, packed);
        Run(statements.insertBody);
        statements.addToIndex(job.id, IndexedText(title, kept));
        statements.setStates(job.id, cut ? BodyState::Cut : BodyState::Kept, IndexedState::TitleAndBody);
    } else if (indexed == IndexedState::Nothing) {
        statements.addToIndex(job.id, title);
        statements.setStates(job.id, state, IndexedState::Title);
    }
}

// Takes entries that left the store out of the index, with their bodies;
// whether some are left.
bool CleanDropped(const QSqlDatabase &database, Statements &statements)
{
    QSqlQuery select = Prepare(database,
                               QStringLiteral("SELECT d.id, d.title, d.indexed, b.body FROM dropped d "
                                              "LEFT JOIN bodies b ON b.id = d.id LIMIT ?"));
    select.addBindValue(kRowsPerStep + 1);
    Run(select);
    QList<std::pair<EntryId, QString>> gone;
    while (NextRow(select) && gone.size() < kRowsPerStep)
        gone.append({select.value(0).toLongLong(),
                     statements.textIndexed(select.value(1).toString(), IndexedState(select.value(2).toInt()),
                                            select.value(3))});
    const bool more = select.isValid();
    select.finish();
    QSqlQuery forget = Prepare(database, QStringLiteral("DELETE FROM bodies WHERE id = ?"));
    QSqlQuery done = Prepare(database, QStringLiteral("DELETE FROM dropped WHERE id = ?"));
    for (const auto &[id, text] : gone) {
        statements.takeFromIndex(id, text);
        forget.bindValue(0, id);
        Run(forget);
        done.bindValue(0, id);
        Run(done);
    }
    return more;
}

// Gives the index the titles of entries an earlier version of the store
// kept, up to the entry numbered last; whether some are left.
bool IndexOldTitles(const QSqlDatabase &database, Statements &statements, EntryId last)
{
    QSqlQuery select = Prepare(database,
                               QStringLiteral("SELECT id, title FROM entries WHERE indexed = 0 AND id <= ? "
                                              "ORDER BY id LIMIT ?"));
    select.addBindValue(last);
    select.addBindValue(kRowsPerStep);
    Run(select);
    QList<std::pair<EntryId, QString>> titles;
    while (NextRow(select))
        titles.append({select.value(0).toLongLong(), select.value(1).toString()});
    select.finish();
    QSqlQuery mark = Prepare(database, QStringLiteral("UPDATE entries SET indexed = ? WHERE id = ?"));
    for (const auto &[id, title] : titles) {
        statements.addToIndex(id, title);
        mark.bindValue(0, int(IndexedState::Title));
        mark.bindValue(1, id);
        Run(mark);
    }
    return titles.size() == kRowsPerStep;
}

// Drops bodies, the oldest read and unstarred first, then the oldest
// unread, until the store is under its ceiling; whether it is.
bool KeepUnderCeiling(const QSqlDatabase &database, BodyPacker &packer, qint64 ceiling)
{
    while (UsedBytes(database) > ceiling) {
        Transaction transaction(database);
        Statements statements(database, packer);
        QSqlQuery select = Prepare(database,
                                   QStringLiteral("SELECT e.id, e.title, b.body FROM entries e "
                                                  "JOIN bodies b ON b.id = e.id "
                                                  "WHERE e.starred = 0 AND e.indexed = ? "
                                                  "ORDER BY e.read_at IS NULL, e.id LIMIT ?"));
        select.addBindValue(int(IndexedState::TitleAndBody));
        select.addBindValue(kBodiesPerDrop);
        Run(select);
        struct Dropped {
            EntryId id;
            QString title;
            QString text;
        };
        QList<Dropped> dropped;
        while (NextRow(select)) {
            const QString title = select.value(1).toString();
            dropped.append({select.value(0).toLongLong(), title,
                            statements.textIndexed(title, IndexedState::TitleAndBody, select.value(2))});
        }
        select.finish();
        if (dropped.isEmpty())
            return false;
        QSqlQuery forget = Prepare(database, QStringLiteral("DELETE FROM bodies WHERE id = ?"));
        for (const auto &[id, title, text] : dropped) {
            statements.takeFromIndex(id, text);
            statements.addToIndex(id, title);
            statements.setStates(id, BodyState::NoLongerKept, IndexedState::Title);
            forget.bindValue(0, id);
            Run(forget);
        }
        transaction.commit();
    }
    return true;
}

// Packs bodies with the store's newest dictionary, if it has one.
void UseNewestDictionary(const QSqlDatabase &database, BodyPacker &packer)
{
    QSqlQuery select = Run(database, QStringLiteral("SELECT dictionary FROM dictionaries ORDER BY rowid DESC LIMIT 1"));
    if (NextRow(select))
        packer.useDictionary(select.value(0).toByteArray());
}

// Once enough bodies were packed without a dictionary, trains one on them
// and keeps it; later bodies are packed with it.
void SaveDictionary(const QSqlDatabase &database, BodyPacker &packer)
{
    const QByteArray dictionary = packer.trainedDictionary();
    if (dictionary.isEmpty())
        return;
    Transaction transaction(database);
    QSqlQuery insert = Prepare(database,
                               QStringLiteral("INSERT OR IGNORE INTO dictionaries (id, dictionary) "
                                              "VALUES (?, ?)"));
    insert.addBindValue(qint64(DictionaryId(dictionary)));
    insert.addBindValue(dictionary);
    Run(insert);
    transaction.commit();
    packer.useDictionary(dictionary);
}

} // namespace

ArchiveWriter::ArchiveWriter(const QString &path, const StoreLimits &limits) : path_(path), limits_(limits)
{
    thread_ = std::thread([this] { run(); });
}

ArchiveWriter::~ArchiveWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ArchiveWriter::add(const QList<ArchiveJob> &jobs)
{
    if (jobs.isEmpty())
        return;
    {
        const std::lock_guard lock(mutex_);
        for (const ArchiveJob &job : jobs) {
            const qsizetype units = job.title.size() + job.body.size();
            if (queued_.contains(job.id) || queuedUnits_ + units > kMaxQueuedUnits)
                continue;
            queue_.push_back(job);
            queued_.insert(job.id);
            queuedUnits_ += units;
        }
    }
    wake_.notify_all();
}

void ArchiveWriter::entriesDropped()
{
    {
        const std::lock_guard lock(mutex_);
        dropped_ = true;
    }
    wake_.notify_all();
}

void ArchiveWriter::checkpoint()
{
    {
        const std::lock_guard lock(mutex_);
        checkpoint_ = true;
    }
    wake_.notify_all();
}

bool ArchiveWriter::waitUntilIdle(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return damaged_ || (queue_.empty() && !dropped_ && !working_ && !backlog_ && !checkpoint_);
    });
}

void ArchiveWriter::run()
{
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<SqlConnection> connection;
    std::unique_ptr<BodyPacker> packer;
    int retryMs = 0;
    int backOffMs = kFirstRetryMs;
    Clock::time_point deadline = Clock::time_point::max();
    EntryId backlogEnd = -1;
    for (;;) {
        std::unique_lock lock(mutex_);
        const auto hasWork = [this] { return !queue_.empty() || dropped_ || backlog_ || checkpoint_; };
        // Closing does not wait on a store that just refused: it would
        // refuse again.
        if (stopping_ && retryMs > 0)
            break;
        if (!hasWork() || retryMs > 0) {
            working_ = false;
            idle_.notify_all();
            const auto woken = [&] { return stopping_ || (retryMs == 0 && hasWork()); };
            if (retryMs > 0 && wake_.wait_for(lock, std::chrono::milliseconds(retryMs), woken) && stopping_)
                break;
            if (retryMs == 0)
                wake_.wait(lock, woken);
            retryMs = 0;
        }
        if (stopping_ && deadline == Clock::time_point::max())
            deadline = Clock::now() + std::chrono::milliseconds(kFlushMs);
        if (stopping_ && (!hasWork() || Clock::now() >= deadline))
            break;
        if (!hasWork())
            continue;
        working_ = true;
        QList<ArchiveJob> batch;
        qsizetype units = 0;
        while (!queue_.empty() && batch.size() < kJobsPerBatch && units < kUnitsPerBatch) {
            units += queue_.front().title.size() + queue_.front().body.size();
            batch.append(std::move(queue_.front()));
            queue_.pop_front();
        }
        const bool cleanDropped = dropped_;
        dropped_ = false;
        bool moreBacklog = backlog_;
        // A checkpoint that fails is asked for again by the next commit.
        const bool checkpoint = std::exchange(checkpoint_, false);
        lock.unlock();

        bool moreDropped = false;
        try {
            if (!connection) {
                connection = std::make_unique<SqlConnection>(path_);
                packer = std::make_unique<BodyPacker>();
                UseNewestDictionary(connection->database(), *packer);
            }
            const QSqlDatabase &database = connection->database();
            if (backlogEnd < 0)
                backlogEnd = ValueOf(database, QStringLiteral("SELECT coalesce(max(id), 0) FROM entries")).toLongLong();
            // Woken for the log alone, the writer takes no write lock, which
            // the caller's commits would wait for.
            if (!batch.isEmpty() || cleanDropped || moreBacklog) {
                const bool room = KeepUnderCeiling(database, *packer, limits_.ceilingBytes);
                Transaction transaction(database);
                Statements statements(database, *packer);
                for (const ArchiveJob &job : std::as_const(batch))
                    WriteJob(statements, job, room);
                if (cleanDropped)
                    moreDropped = CleanDropped(database, statements);
                if (batch.isEmpty() && !cleanDropped && moreBacklog)
                    moreBacklog = IndexOldTitles(database, statements, backlogEnd);
                transaction.commit();
                SaveDictionary(database, *packer);
                if (!batch.isEmpty())
                    KeepUnderCeiling(database, *packer, limits_.ceilingBytes);
            }
            if (checkpoint)
                Run(database, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            backOffMs = kFirstRetryMs;
        } catch (const SqlFailure &failure) {
            if (failure.damage()) {
                damaged_ = true;
                packer.reset();
                connection.reset();
            }
            // Tried again later: a busy store whole, anything else from the
            // next recording on (the entries stay without body or index).
            const bool busy = failure.code == kSqliteBusy || failure.code == kSqliteLocked;
            retryMs = backOffMs;
            backOffMs = std::min(2 * backOffMs, kLastRetryMs);
            lock.lock();
            if (busy && !damaged_) {
                for (auto job = batch.rbegin(); job != batch.rend(); ++job)
                    queue_.push_front(std::move(*job));
                batch.clear();
            }
            dropped_ = dropped_ || cleanDropped;
            lock.unlock();
            moreBacklog = !damaged_;
        } catch (const Error &) {
            // The store could not be opened: what was handed over stays for
            // the next recording.
            retryMs = kLastRetryMs;
        }
        lock.lock();
        for (const ArchiveJob &job : std::as_const(batch)) {
            queued_.remove(job.id);
            queuedUnits_ -= job.title.size() + job.body.size();
        }
        dropped_ = dropped_ || moreDropped;
        backlog_ = moreBacklog;
        if (damaged_) {
            queue_.clear();
            queued_.clear();
            queuedUnits_ = 0;
            dropped_ = false;
            backlog_ = false;
            working_ = false;
            idle_.notify_all();
            return;
        }
    }
    std::lock_guard lock(mutex_);
    working_ = false;
    idle_.notify_all();
}

} // namespace Tovrel
