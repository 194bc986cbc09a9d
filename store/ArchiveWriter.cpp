#include "store/ArchiveWriter.h"

#include "core/Error.h"
#include "store/BodyCodec.h"
#include "store/IndexedState.h"
#include "store/KeptKey.h"
#include "store/SearchText.h"
#include "store/SqlConnection.h"
#include "store/SqlStatement.h"

#include <QVariant>
#include <chrono>
#include <sqlite3.h>
#include <vector>

namespace Tovrel {

namespace {

// A short transaction of the writer holds the store's write lock, which
// the caller's marks wait for: each writes this many entries at most, or
// this many UTF-16 units of bodies.
constexpr qsizetype kJobsPerBatch = 50;
// Entries handed over whose texts are read at a time.
constexpr qsizetype kJobsPerRead = 2000;
constexpr qsizetype kUnitsPerBatch = 2 * 1024 * 1024;
// Entries that left the store, or old titles, taken out of or into the
// index at a time.
constexpr int kRowsPerStep = 200;
// Bodies dropped at a time to come under the ceiling.
constexpr int kBodiesPerDrop = 64;
// The pages of the full-text index a step of its merging writes at most.
// The index is a set of segments, a new one each transaction, which
// searches read one by one; merged as they come, in steps this small
// between batches, none of its merges ever holds the write lock for long.
constexpr int kPagesPerMerge = 64;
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
          entry(
              Prepare(database,
                      QStringLiteral("SELECT title, body_state, indexed, link, published FROM entries WHERE id = ?"))),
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
    void setLinkAndDate(EntryId id, const std::optional<QString> &link, const QString &published)
    {
        describe.bindValue(0, link ? TextValue(*link) : QVariant());
        describe.bindValue(1, TextValue(published));
        describe.bindValue(2, id);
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

// The texts of an entry beside its title, read from its feed's document;
// none where they cannot be read.
EntryTexts TextsOf(const SeenEntry &entry)
{
    try {
        return entry.readTexts();
    } catch (const Error &) {
        return {};
    }
}

void WriteJob(Statements &statements, EntryId id, const std::optional<QString> &givenLink, const QString &givenDate,
              const QString &body, bool roomForBodies)
{
    statements.entry.bindValue(0, id);
    Run(statements.entry);
    if (!NextRow(statements.entry))
        return; // the entry has left the store since
    const QString title = statements.entry.value(0).toString();
    const BodyState state = BodyState(statements.entry.value(1).toInt());
    const IndexedState indexed = IndexedState(statements.entry.value(2).toInt());
    const QVariant link = statements.entry.value(3);
    const QString published = statements.entry.value(4).toString();
    statements.entry.finish();
    if (givenLink != (link.isNull() ? std::nullopt : std::optional<QString>(link.toString())) || givenDate != published)
        statements.setLinkAndDate(id, givenLink, givenDate);
    if (!body.isEmpty() && state == BodyState::NotYetFetched) {
        if (indexed == IndexedState::Title)
            statements.takeFromIndex(id, title);
        bool cut = false;
        const QString kept = KeptBody(body, &cut);
        const QByteArray packed = roomForBodies ? statements.packer.pack(kept) : QByteArray();
        if (packed.isEmpty()) {
            // No room for it, or no memory to pack it.
            statements.addToIndex(id, title);
            statements.setStates(id, roomForBodies ? BodyState::NotYetFetched : BodyState::NoLongerKept,
                                 IndexedState::Title);
            return;
        }
        statements.insertBody.bindValue(0, id);
        statements.insertBody.bindValue(1, packed);
        Run(statements.insertBody);
        statements.addToIndex(id, IndexedText(title, kept));
        statements.setStates(id, cut ? BodyState::Cut : BodyState::Kept, IndexedState::TitleAndBody);
    } else if (indexed == IndexedState::Nothing) {
        statements.addToIndex(id, title);
        statements.setStates(id, state, IndexedState::Title);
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
bool KeepUnderCeiling(const QSqlDatabase &database, BodyPacker &packer, qint64 ceiling, WriteTurn &turn)
{
    while (UsedBytes(database) > ceiling) {
        const WriteTurn::Held held = turn.takeForArchive(WriteTurn::Length::Short);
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
void SaveDictionary(const QSqlDatabase &database, BodyPacker &packer, WriteTurn &turn)
{
    const QByteArray dictionary = packer.trainedDictionary();
    if (dictionary.isEmpty())
        return;
    const WriteTurn::Held held = turn.takeForArchive(WriteTurn::Length::Short);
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

// The index merges its segments only when told to (MergeIndexStep), not
// in the transactions that write it, where a merge of large segments would
// hold the write lock for long. Set in the store, for every copy of the
// program: they all merge as they write.
void MergeOnlyWhenTold(const QSqlDatabase &database, WriteTurn &turn)
{
    // Written once: a store is not written only to be opened.
    if (ValueOf(database, QStringLiteral("SELECT coalesce((SELECT v FROM search_config WHERE k = 'automerge'), -1)"))
            .toInt()
        == 0)
        return;
    const WriteTurn::Held held = turn.takeForArchive(WriteTurn::Length::Short);
    Run(database, QStringLiteral("INSERT INTO search (search, rank) VALUES ('automerge', 0)"));
}

// Merges the index's segments by a bounded step; whether there was any
// merging to do.
bool MergeIndexStep(const QSqlDatabase &database, WriteTurn &turn)
{
    const WriteTurn::Held held = turn.takeForArchive(WriteTurn::Length::Short);
    sqlite3 *connection = SqliteHandle(database);
    const int before = sqlite3_total_changes(connection);
    Run(database, QStringLiteral("INSERT INTO search (search, rank) VALUES ('merge', %1)").arg(kPagesPerMerge));
    // SQLite counts two changes or more for a merge that did work.
    return sqlite3_total_changes(connection) - before >= 2;
}

bool Busy(const SqlFailure &failure)
{
    return failure.code == kSqliteBusy || failure.code == kSqliteLocked;
}

} // namespace

ArchiveWriter::ArchiveWriter(const QString &path, StoreAccess access, const StoreLimits &limits, WriteTurn &turn,
                             std::function<void()> done)
    : path_(path), access_(access), limits_(limits), turn_(turn), done_(std::move(done))
{
    thread_ = std::thread([this] { run(); });
}

ArchiveWriter::~ArchiveWriter()
{
    finish();
}

void ArchiveWriter::finish()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ArchiveWriter::record(RecordingJob job)
{
    {
        const std::lock_guard lock(mutex_);
        recordings_.push_back(std::move(job));
    }
    wake_.notify_all();
}

QList<RecordingDone> ArchiveWriter::takeDone()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(recorded_, {});
}

void ArchiveWriter::add(QList<ArchiveJob> jobs)
{
    if (jobs.isEmpty())
        return;
    {
        const std::lock_guard lock(mutex_);
        const QString feed = jobs.front().feed;
        inHand_[feed] += handed_.append(std::move(jobs));
    }
    wake_.notify_all();
}

bool ArchiveWriter::archives(const QString &feed)
{
    const std::lock_guard lock(mutex_);
    return inHand_.value(feed) > 0;
}

void ArchiveWriter::jobDone(const QString &feed)
{
    const auto held = inHand_.find(feed);
    if (held == inHand_.end())
        return;
    if (--*held <= 0)
        inHand_.erase(held);
}

// An entry handed over twice is written once: the second finds it written.
qsizetype ArchiveWriter::Handed::append(QList<ArchiveJob> jobs)
{
    jobs.resize(std::min(jobs.size(), std::max<qsizetype>(kMaxHandedJobs - count_, 0)));
    const qsizetype count = jobs.size();
    if (count > 0) {
        count_ += count;
        lists_.push_back(std::move(jobs));
    }
    return count;
}

QList<ArchiveJob> ArchiveWriter::Handed::take(qsizetype most)
{
    QList<ArchiveJob> taken;
    while (!lists_.empty() && taken.size() < most) {
        const QList<ArchiveJob> &first = lists_.front();
        const qsizetype count = std::min(most - taken.size(), first.size() - taken_);
        taken += first.mid(taken_, count);
        taken_ += count;
        count_ -= count;
        if (taken_ == first.size()) {
            lists_.pop_front();
            taken_ = 0;
        }
    }
    return taken;
}

void ArchiveWriter::Handed::clear()
{
    lists_.clear();
    taken_ = 0;
    count_ = 0;
}

ArchiveWriter::ReadJob ArchiveWriter::readTexts(const ArchiveJob &job)
{
    EntryTexts texts = TextsOf(job.entry());
    // Most feeds' keys are their links: such a link is kept once.
    const bool linkIsKey = texts.link == job.entry().key && !KeepKey(job.entry().key).longHash;
    return {job.id, job.feed, linkIsKey ? std::nullopt : std::optional<QString>(std::move(texts.link)),
            std::move(texts.published), std::move(texts.body)};
}

bool ArchiveWriter::readHanded(std::unique_lock<std::mutex> &lock)
{
    if (handed_.empty())
        return false;
    const QList<ArchiveJob> jobs = handed_.take(kJobsPerRead);
    lock.unlock();
    std::vector<ReadJob> read;
    read.reserve(size_t(jobs.size()));
    for (const ArchiveJob &job : jobs)
        read.push_back(readTexts(job));
    lock.lock();
    queue(std::move(read));
    return true;
}

void ArchiveWriter::queue(std::vector<ReadJob> read)
{
    for (ReadJob &job : read) {
        if (queuedUnits_ + job.units() > kMaxQueuedUnits) {
            jobDone(job.feed);
            continue;
        }
        queuedUnits_ += job.units();
        queue_.push_back(std::move(job));
    }
}

void ArchiveWriter::entriesDropped()
{
    {
        const std::lock_guard lock(mutex_);
        dropped_ = true;
    }
    wake_.notify_all();
}

bool ArchiveWriter::waitUntilIdle(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return damaged_
            || (recordings_.empty() && handed_.empty() && queue_.empty() && !dropped_ && !working_ && !backlog_
                && !merging_);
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
    const auto connect = [&]() -> const QSqlDatabase & {
        if (!connection) {
            connection = std::make_unique<SqlConnection>(path_, access_, SqlConnection::Checkpoints::WhenAsked);
            packer = std::make_unique<BodyPacker>();
            UseNewestDictionary(connection->database(), *packer);
            MergeOnlyWhenTold(connection->database(), turn_);
        }
        return connection->database();
    };
    for (;;) {
        std::unique_lock lock(mutex_);
        const auto hasWork = [this] {
            return !recordings_.empty() || !handed_.empty() || !queue_.empty() || dropped_ || backlog_ || merging_;
        };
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

        // A recording first: the caller's marks of its entries wait for it.
        if (!recordings_.empty()) {
            const RecordingJob job = recordings_.front();
            lock.unlock();
            RecordingDone done{job.handedOver, job.feed, std::nullopt, {}};
            Recording recording;
            std::vector<ReadJob> read;
            bool again = false;
            try {
                const QSqlDatabase &database = connect();
                {
                    const WriteTurn::Held held = turn_.takeForArchive(WriteTurn::Length::Long);
                    recording = RecordEntries(database, job.feed, job.entries, job.at, limits_, job.watched);
                }
                done.answer = recording.answer;
                connection->checkpointIfLarge();
                backOffMs = kFirstRetryMs;
                // Read at once, so that the document of the entries is let go.
                read.reserve(size_t(recording.jobs.size()));
                for (const ArchiveJob &archiveJob : std::as_const(recording.jobs))
                    read.push_back(readTexts(archiveJob));
            } catch (const SqlFailure &failure) {
                damaged_ = damaged_ || failure.damage();
                again = Busy(failure) && !damaged_;
                done.failure = failure;
            } catch (const Error &problem) {
                done.failure = SqlFailure{kSqliteCannotOpen, problem.message()};
            }
            if (again || done.failure) {
                retryMs = backOffMs;
                backOffMs = std::min(2 * backOffMs, kLastRetryMs);
            }
            lock.lock();
            if (!again) {
                recordings_.pop_front();
                recorded_.append(std::move(done));
            }
            if (!read.empty())
                inHand_[job.feed] += qsizetype(read.size());
            queue(std::move(read));
            dropped_ = dropped_ || recording.pruned;
            if (damaged_)
                break;
            lock.unlock();
            if (!again && done_)
                done_();
            continue;
        }

        // Then the texts of what was handed over, so that its documents
        // are let go.
        if (readHanded(lock))
            continue;

        std::vector<ReadJob> batch;
        qsizetype units = 0;
        while (!queue_.empty() && qsizetype(batch.size()) < kJobsPerBatch && units < kUnitsPerBatch) {
            units += queue_.front().units();
            queuedUnits_ -= queue_.front().units();
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        const bool cleanDropped = dropped_;
        dropped_ = false;
        bool moreBacklog = backlog_;
        bool moreMerging = merging_;
        lock.unlock();

        bool moreDropped = false;
        bool requeued = false;
        try {
            const QSqlDatabase &database = connect();
            if (backlogEnd < 0)
                backlogEnd = ValueOf(database, QStringLiteral("SELECT coalesce(max(id), 0) FROM entries")).toLongLong();
            const bool room = KeepUnderCeiling(database, *packer, limits_.ceilingBytes, turn_);
            {
                const WriteTurn::Held held = turn_.takeForArchive(WriteTurn::Length::Short);
                Transaction transaction(database);
                Statements statements(database, *packer);
                for (const ReadJob &job : batch)
                    WriteJob(statements, job.id, job.link, job.published, job.body, room);
                if (cleanDropped)
                    moreDropped = CleanDropped(database, statements);
                if (batch.empty() && !cleanDropped && moreBacklog)
                    moreBacklog = IndexOldTitles(database, statements, backlogEnd);
                transaction.commit();
            }
            SaveDictionary(database, *packer, turn_);
            if (!batch.empty())
                KeepUnderCeiling(database, *packer, limits_.ceilingBytes, turn_);
            // What was written is merged, a step after each batch, and then
            // step by step until nothing is left to merge.
            moreMerging = MergeIndexStep(database, turn_) || !batch.empty() || cleanDropped;
            connection->checkpointIfLarge();
            backOffMs = kFirstRetryMs;
        } catch (const SqlFailure &failure) {
            if (failure.damage()) {
                damaged_ = true;
                packer.reset();
                connection.reset();
            }
            // Tried again later: a busy store whole, anything else from the
            // next recording on (the entries stay without body or index).
            retryMs = backOffMs;
            backOffMs = std::min(2 * backOffMs, kLastRetryMs);
            lock.lock();
            if (Busy(failure) && !damaged_) {
                for (auto job = batch.rbegin(); job != batch.rend(); ++job) {
                    queuedUnits_ += job->units();
                    queue_.push_front(*job);
                }
                requeued = true;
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
        for (const ReadJob &job : batch)
            if (!requeued)
                jobDone(job.feed);
        dropped_ = dropped_ || moreDropped;
        backlog_ = moreBacklog;
        merging_ = moreMerging && !damaged_;
        if (damaged_)
            break;
    }
    std::unique_lock lock(mutex_);
    const bool toldBack = damaged_ && (!recordings_.empty() || !recorded_.empty());
    if (damaged_) {
        // Nothing more is written: the recordings waiting are told back.
        packer.reset();
        connection.reset();
        for (RecordingJob &job : recordings_)
            recorded_.append({job.handedOver, job.feed, SqlFailure{kSqliteCorrupt, QString()}, {}});
        recordings_.clear();
        handed_.clear();
        inHand_.clear();
        queue_.clear();
        queuedUnits_ = 0;
        dropped_ = false;
        backlog_ = false;
        merging_ = false;
    }
    working_ = false;
    idle_.notify_all();
    lock.unlock();
    if (toldBack && done_)
        done_();
}

} // namespace Tovrel
