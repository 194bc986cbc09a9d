#include "store/EntryStore.h"

#include "store/ArchiveQueries.h"
#include "store/ArchiveWriter.h"
#include "store/BodyCodec.h"
#include "store/EntryQueries.h"
#include "store/Schema.h"
#include "store/SqlConnection.h"
#include "store/SqlStatement.h"
#include "store/StoreFiles.h"
#include "store/StoreProblem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <vector>

namespace Tovrel {

namespace {

// Gives the free functions here a tr() with the context Tovrel::Store; translations are looked up
// under that name, so changing it loses them.
struct OpeningText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Store)
};

QString MadeByANewerVersion()
{
    return OpeningText::tr("it was made by a newer version of the program");
}

// Tells a lock held elsewhere, which passes, from other failures: attempt() then retries even a
// store not yet opened, and wait() does not tell the user.
bool Busy(const SqlFailure &failure)
{
    return failure.code == kSqliteBusy || failure.code == kSqliteLocked;
}

// A write the window's thread did not make, as the archive's thread held
// the write lock for long: kept for later, with no waiting.
struct ArchiveWriting {};

} // namespace

EntryStore::EntryStore(const QString &path, Clock clock, const StoreLimits &limits)
    : path_(path), clock_(std::move(clock)), limits_(limits), told_(std::make_unique<QObject>()),
      pending_(limits.entriesPerFeed)
{
    bool pruned = false;
    attempt([&](const QSqlDatabase &database) { pruned = PruneUnwatched(database, now(), limits_); }, Access::Write);
    if (pruned && writer_)
        writer_->entriesDropped();
}

EntryStore::~EntryStore()
{
    closing_ = true;
    // The writer writes what waits, for a bounded time, before it ends;
    // what it could not write in that time is written here.
    if (writer_) {
        writer_->finish();
        takeInWritten();
    }
    if (!pending_.isEmpty() && !givenUp_) {
        pending_.takeBackHandedOver();
        retryAt_ = 0;
        flushPending();
    }
    writer_.reset();
}

std::optional<Error> EntryStore::takeProblem()
{
    if (problems_.isEmpty())
        return std::nullopt;
    return problems_.takeFirst();
}

RecordedFeed EntryStore::record(const QString &feed, const QList<SeenEntry> &entries, Answer answer)
{
    if (givenUp_)
        return {};
    if (!writableFor(feed))
        return recordLater(feed, entries);
    quint64 handedOver = 0;
    const QList<KeptKey> keys = KeysOf(entries);
    // Many entries of a feed the store holds: reading what it holds of them
    // would cost the caller more than its own work with them. (Of a feed it
    // does not hold, all are new and unread: that answer costs nothing to
    // read.)
    bool held = false;
    if (answer == Answer::MayFollow && entries.size() > limits_.entriesWrittenAtOnce && writer_
        && attempt([&](const QSqlDatabase &database) { held = HoldsFeed(database, feed); }) && held) {
        handedOver = ++lastHandedOver_;
        writer_->record({handedOver, feed, entries, now(), watched(feed)});
        pending_.add(PendingChanges::Recording{feed, entries, keys, handedOver}, now());
        RecordedFeed follows;
        follows.writing = handedOver;
        follows.answerFollows = true;
        return follows;
    }
    const std::optional<RecordedFeed> recorded = recordNow(feed, entries, keys, now(), handedOver);
    if (!recorded)
        return givenUp_ ? RecordedFeed{} : recordLater(feed, entries);
    if (handedOver)
        pending_.add(PendingChanges::Recording{feed, entries, keys, handedOver}, now());
    return *recorded;
}

// Writes a recording now when it has few new entries, or else hands it to
// the archive's thread (handedOver is then its number); its answer, or
// nothing when the store could not be read or written now.
std::optional<RecordedFeed> EntryStore::recordNow(const QString &feed, const QList<SeenEntry> &entries,
                                                  const QList<KeptKey> &keys, qint64 at, quint64 &handedOver)
{
    RecordingPlan plan;
    if (!attempt([&](const QSqlDatabase &database) {
            plan = PlanRecording(database, feed, entries, keys, !writer_->archives(feed));
        }))
        return std::nullopt;
    writer_->add(std::move(plan.jobs));
    if (plan.fresh.isEmpty() && plan.feedId != 0)
        return plan.answer;
    if (plan.fresh.size() > limits_.entriesWrittenAtOnce && !closing_) {
        handedOver = ++lastHandedOver_;
        writer_->record({handedOver, feed, entries, at, watched(feed)});
        plan.answer.writing = handedOver;
        return plan.answer;
    }
    Recording recording;
    const Watched whether = watched(feed);
    if (!attempt(
            [&](const QSqlDatabase &database) {
                recording = WriteRecording(database, feed, entries, keys, plan, at, limits_, whether);
            },
            Access::Write))
        return std::nullopt;
    writer_->add(std::move(recording.jobs));
    if (recording.pruned)
        writer_->entriesDropped();
    return recording.answer;
}

void EntryStore::onRecordingWritten(std::function<void(const QString &, const RecordedFeed &)> written)
{
    written_ = std::move(written);
}

// The answer of a recording the store could not write now: what it holds of
// the feed, where it can be read, with every change waiting applied; the
// entries not among them new and unread.
RecordedFeed EntryStore::recordLater(const QString &feed, const QList<SeenEntry> &entries)
{
    HeldFeed held;
    if (connection_) {
        try {
            held = ReadHeldFeed(connection_->database(), feed, entries.size());
        } catch (const SqlFailure &) {
            // Not even readable: the answer is that of the changes alone.
        }
    }
    RecordedFeed recorded;
    recorded.firstTime = held.id == 0 && !pending_.records(feed);
    const QHash<KeptKey, PendingChanges::EntryState> before = pending_.applied(feed, held);
    const QList<KeptKey> keys = KeysOf(entries);
    pending_.add(PendingChanges::Recording{feed, entries, keys}, now());
    recorded.unreadCount = UnreadIn(before);
    QSet<KeptKey> fresh;
    for (const KeptKey &key : keys) {
        const PendingChanges::EntryState state = before.value(key);
        recorded.ids.append(state.id);
        recorded.starred.append(state.marks.starred);
        const bool known = before.contains(key);
        recorded.unread.append(!known || !state.marks.read);
        if (!known && !fresh.contains(key)) {
            fresh.insert(key);
            recorded.newKeys.append(entries.at(recorded.ids.size() - 1).key);
            ++recorded.unreadCount;
        }
    }
    return recorded;
}

void EntryStore::setWatchedFeeds(const QSet<QString> &feeds)
{
    watched_ = feeds;
    if (writable())
        attempt([&](const QSqlDatabase &database) { SetWatchedFeeds(database, feeds, now()); }, Access::Write);
}

MarkAnswer EntryStore::markRead(EntryId id)
{
    return mark(id, MarkChange::Read);
}

MarkAnswer EntryStore::markUnread(EntryId id)
{
    return mark(id, MarkChange::Unread);
}

MarkAnswer EntryStore::star(EntryId id)
{
    return mark(id, MarkChange::Star);
}

MarkAnswer EntryStore::unstar(EntryId id)
{
    return mark(id, MarkChange::Unstar);
}

MarkAnswer EntryStore::mark(EntryId id, MarkChange change)
{
    MarkAnswer answer;
    std::optional<QString> feed;
    if (writable()) {
        // A change of an entry whose feed has changes waiting follows them.
        if (!pending_.isEmpty())
            attempt([&](const QSqlDatabase &database) { feed = FeedOfEntry(database, id); });
        if (!(feed && pending_.touches(*feed))
            && attempt(
                [&](const QSqlDatabase &database) {
                    ChangeMark(database, id, change, now());
                    answer = MarksOf(database, id);
                },
                Access::Write))
            return answer;
    }
    if (givenUp_ || !connection_)
        return {};
    // Kept for later, answered from what can be read.
    try {
        const QSqlDatabase &database = connection_->database();
        if (!feed)
            feed = FeedOfEntry(database, id);
        if (!feed)
            return {};
        const MarkAnswer stored = MarksOf(database, id);
        pending_.add(PendingChanges::Mark{change, id, *feed}, now());
        answer.found = true;
        answer.marks = pending_.applied(id, *feed, stored.marks);
        answer.unreadCount = unreadWithPending(database, *feed);
    } catch (const SqlFailure &) {
        // Unreadable too: the change alone is kept.
        pending_.add(PendingChanges::Mark{change, id, QString()}, now());
    }
    return answer;
}

void EntryStore::markRead(const QString &feed, const QString &key)
{
    const KeptKey kept = KeepKey(key);
    if (writableFor(feed)
        && attempt(
            [&](const QSqlDatabase &database) {
                if (const EntryId id = EntryByKey(database, feed, kept))
                    ChangeMark(database, id, MarkChange::Read, now());
            },
            Access::Write))
        return;
    if (!givenUp_)
        pending_.add(PendingChanges::KeyRead{feed, kept}, now());
}

void EntryStore::markAllRead(const QString &feed)
{
    if (writableFor(feed)
        && attempt([&](const QSqlDatabase &database) { MarkFeedRead(database, feed, now()); }, Access::Write))
        return;
    if (!givenUp_)
        pending_.add(PendingChanges::FeedRead{feed}, now());
}

int EntryStore::unreadCount(const QString &feed)
{
    takeInWritten();
    int count = 0;
    attempt([&](const QSqlDatabase &database) { count = unreadWithPending(database, feed); });
    return count;
}

QHash<QString, int> EntryStore::unreadCounts()
{
    takeInWritten();
    QHash<QString, int> counts;
    attempt([&](const QSqlDatabase &database) {
        counts = UnreadCountsOf(database);
        for (const QString &feed : pending_.feeds()) {
            const int count = unreadWithPending(database, feed);
            if (count > 0)
                counts.insert(feed, count);
            else
                counts.remove(feed);
        }
    });
    return counts;
}

int EntryStore::unreadWithPending(const QSqlDatabase &database, const QString &feed) const
{
    if (!pending_.touches(feed))
        return UnreadCountOf(database, feed);
    return UnreadIn(pending_.applied(feed, ReadHeldFeed(database, feed)));
}

ArchivePage EntryStore::archive(const ArchiveQuery &query, EntryId before, int limit)
{
    ArchivePage page;
    // packer_ is made by open(), so it may be dereferenced only inside the work, which attempt()
    // runs after opening.
    attempt([&](const QSqlDatabase &database) { page = ReadArchive(database, *packer_, query, before, limit); });
    for (ArchiveLine &line : page.lines)
        line.marks = pending_.applied(line.id, line.feed, line.marks);
    return page;
}

std::optional<ArchivedEntry> EntryStore::entry(EntryId id)
{
    std::optional<ArchivedEntry> found;
    attempt([&](const QSqlDatabase &database) { found = ReadEntry(database, *packer_, id); });
    if (found)
        found->line.marks = pending_.applied(id, found->line.feed, found->line.marks);
    return found;
}

QHash<QString, FetchValidators> EntryStore::fetchValidators()
{
    QHash<QString, FetchValidators> validators;
    attempt([&](const QSqlDatabase &database) { validators = ValidatorsOfFeeds(database); });
    return validators;
}

void EntryStore::setFetchValidators(const QString &feed, const FetchValidators &validators)
{
    // Only a fetch's saving: lost to a busy store, it costs a whole fetch.
    if (writableFor(feed))
        attempt([&](const QSqlDatabase &database) { SetValidators(database, feed, validators); }, Access::Write);
}

void EntryStore::setFeedTitle(const QString &feed, const QString &title)
{
    std::optional<QString> kept;
    if (writableFor(feed) && attempt([&](const QSqlDatabase &database) { kept = TitleOf(database, feed); })) {
        if (kept == title
            || attempt([&](const QSqlDatabase &database) { SetFeedTitle(database, feed, title); }, Access::Write))
            return;
    }
    if (!givenUp_)
        pending_.add(PendingChanges::Title{feed, title}, now());
}

bool EntryStore::finishArchiving(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (writer_) {
        const bool idle = writer_->waitUntilIdle(int(deadline.remainingTime()));
        takeInWritten();
        if (!pending_.isEmpty() && now() >= retryAt_)
            flushPending();
        if (idle && !pending_.handsOver() && writer_->waitUntilIdle(0))
            return true;
        if (deadline.hasExpired())
            return false;
    }
    return true;
}

// Whether changes can be written now: the store did not refuse the last
// write, or it is time to try again and what waited was written now.
bool EntryStore::writable()
{
    if (givenUp_)
        return false;
    takeInWritten();
    if ((!pending_.isEmpty() || refusing_) && now() >= retryAt_)
        flushPending();
    return !refusing_;
}

// Whether a change of a feed can be written now: also, no change of the
// feed made before it waits, as it must follow them.
bool EntryStore::writableFor(const QString &feed)
{
    return writable() && !pending_.touches(feed);
}

// Writes the changes waiting, in order, as far as they can be: a recording
// of many new entries is handed to the archive's thread (while the store
// closes, written here), and the changes of its feed made after it wait
// for it.
void EntryStore::flushPending()
{
    if (writer_ && writer_->foundDamage())
        attempt([](const QSqlDatabase &) {}); // moves the damaged file aside
    QList<PendingChanges::Timed> changes = pending_.take();
    std::vector<bool> waits(size_t(changes.size()), false);
    QSet<QString> behind; // the feeds of recordings handed over
    bool stopped = false;
    // Changes other than recordings are written together, in one turn at
    // the write lock: one each would wait for the archive's thread each.
    QList<qsizetype> together;
    const auto writeTogether = [&] {
        qsizetype written = 0;
        if (!together.isEmpty()
            && !attempt(
                [&](const QSqlDatabase &) {
                    for (; written < together.size(); ++written)
                        apply(changes.at(together.at(written)));
                },
                Access::Write)) {
            stopped = true;
            for (qsizetype at = written; at < together.size(); ++at)
                waits[size_t(together.at(at))] = true;
        }
        together.clear();
    };
    for (qsizetype at = 0; at < changes.size(); ++at) {
        PendingChanges::Timed &timed = changes[at];
        const QString feed = FeedOf(timed.change);
        auto *recording = std::get_if<PendingChanges::Recording>(&timed.change);
        if (!stopped && !behind.contains(feed) && !recording) {
            together.append(at);
            continue;
        }
        if (recording && !stopped)
            writeTogether();
        if (!stopped && !behind.contains(feed) && !recording->handedOver) {
            quint64 handedOver = 0;
            if (!recordNow(feed, recording->entries, recording->keys, timed.at, handedOver))
                stopped = true;
            else if (!handedOver)
                continue; // written
            recording->handedOver = handedOver;
        }
        if (recording && recording->handedOver)
            behind.insert(feed);
        waits[size_t(at)] = true;
    }
    writeTogether();
    QList<PendingChanges::Timed> waiting;
    for (qsizetype at = 0; at < changes.size(); ++at)
        if (waits[size_t(at)])
            waiting.append(std::move(changes[at]));
    pending_.putBack(std::move(waiting));
    if (!stopped)
        refusing_ = false;
}

void EntryStore::apply(const PendingChanges::Timed &timed)
{
    const QSqlDatabase &database = connection_->database();
    if (const auto *mark = std::get_if<PendingChanges::Mark>(&timed.change)) {
        ChangeMark(database, mark->id, mark->change, timed.at);
    } else if (const auto *read = std::get_if<PendingChanges::KeyRead>(&timed.change)) {
        if (const EntryId id = EntryByKey(database, read->feed, read->key))
            ChangeMark(database, id, MarkChange::Read, timed.at);
    } else if (const auto *feedRead = std::get_if<PendingChanges::FeedRead>(&timed.change)) {
        MarkFeedRead(database, feedRead->feed, timed.at);
    } else if (const auto *title = std::get_if<PendingChanges::Title>(&timed.change)) {
        SetFeedTitle(database, title->feed, title->title);
    }
}

// Takes in what the archive's thread has done of the recordings handed to
// it: those written no longer wait, those it could not write wait to be
// handed over again, once the store may be written again.
void EntryStore::takeInWritten()
{
    if (!writer_)
        return;
    for (RecordingDone &done : writer_->takeDone()) {
        if (!done.failure) {
            pending_.written(done.handedOver);
            done.answer.writing = done.handedOver;
            if (written_)
                writtenToTell_.append({done.feed, std::move(done.answer)});
            continue;
        }
        pending_.notWritten(done.handedOver);
        if (!done.failure->damage())
            wait(*done.failure);
    }
}

void EntryStore::tellWritten()
{
    takeInWritten();
    if (!pending_.isEmpty() && !givenUp_)
        writable();
    for (const auto &[feed, written] : std::exchange(writtenToTell_, {}))
        if (written_)
            written_(feed, written);
}

// Runs work on the open store, opening it first if need be, and tells
// whether it ran. Damage met on the way (at the opening, later, or by the
// archive's thread) moves the file aside and runs the work again on a new
// store, once in the store's life: a store damaged twice is on a disk that
// fails. A store that cannot be opened is given up; any other failure (a
// busy store, a disk that refuses) is waited out.
bool EntryStore::attempt(const Work &work, Access access)
{
    if (givenUp_)
        return false;
    try {
        try {
            if (writer_ && writer_->foundDamage())
                throw SqlFailure{kSqliteCorrupt, QStringLiteral("the archive found the database damaged")};
            if (!connection_)
                open();
            run(work, access);
        } catch (const SqlFailure &failure) {
            if (!failure.damage() || movedAside_)
                throw;
            moveAside(failure);
            open();
            run(work, access);
        }
        backOffMs_ = kFirstBackOffMs;
        return true;
    } catch (const ArchiveWriting &) {
        // Tried again at the next call.
    } catch (const SqlFailure &failure) {
        if (failure.damage() || (!connection_ && !Busy(failure)))
            giveUp(UnavailableProblem(path_, ReasonOf(failure)));
        else
            wait(failure);
    } catch (const Error &problem) {
        giveUp(problem);
    }
    return false;
}

void EntryStore::run(const Work &work, Access access)
{
    WriteTurn::Held turn;
    if (access == Access::Write && !(turn = turn_.takeForWindow()))
        throw ArchiveWriting{};
    work(connection_->database());
}

// Tries again later, later each time: a store another copy of the
// program keeps busy is free again soon, a full disk not.
void EntryStore::wait(const SqlFailure &failure)
{
    refusing_ = true;
    retryAt_ = now() + backOffMs_;
    backOffMs_ = std::min(2 * backOffMs_, kLastBackOffMs);
    if (!Busy(failure) && !toldWaiting_) {
        toldWaiting_ = true;
        problems_.append(WaitingProblem(path_, ReasonOf(failure)));
    }
}

Watched EntryStore::watched(const QString &feed) const
{
    return !watched_ ? Watched::Unknown : watched_->contains(feed) ? Watched::Yes : Watched::No;
}

void EntryStore::open()
{
    const StoreAccess access = PrepareStoreFiles(path_);
    auto connection = std::make_unique<SqlConnection>(path_, access);
    if (!UpgradeSchema(connection->database()))
        throw UnavailableProblem(path_, MadeByANewerVersion());
    connection_ = std::move(connection);
    packer_ = std::make_unique<BodyPacker>();
    // Told on the archive's thread; taken in on this one.
    writer_ = std::make_unique<ArchiveWriter>(path_, access, limits_, turn_, [told = told_.get(), this] {
        QMetaObject::invokeMethod(
            told, [this] { tellWritten(); }, Qt::QueuedConnection);
    });
}

void EntryStore::moveAside(const SqlFailure &damage)
{
    movedAside_ = true;
    writer_.reset();
    pending_.takeBackHandedOver();
    connection_.reset();
    const QString movedTo = MoveAside(path_, clock_());
    problems_.append(MovedAsideProblem(path_, ReasonOf(damage), movedTo));
}

// Final: givenUp_ is not cleared again, so attempt() and writable() refuse from here on and
// changes still waiting are not written.
void EntryStore::giveUp(const Error &problem)
{
    writer_.reset();
    connection_.reset();
    givenUp_ = true;
    problems_.append(problem);
}

qint64 EntryStore::now() const
{
    return clock_().toMSecsSinceEpoch();
}

} // namespace Tovrel
