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

namespace Tovrel {

namespace {

struct OpeningText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Store)
};

QString MadeByANewerVersion()
{
    return OpeningText::tr("it was made by a newer version of the program");
}

bool Busy(const SqlFailure &failure)
{
    return failure.code == kSqliteBusy || failure.code == kSqliteLocked;
}

} // namespace

EntryStore::EntryStore(const QString &path, Clock clock, const StoreLimits &limits)
    : path_(path), clock_(std::move(clock)), limits_(limits), pending_(limits.entriesPerFeed)
{
    bool pruned = false;
    attempt([&](const QSqlDatabase &database) { pruned = PruneUnwatched(database, now(), limits_); });
    if (pruned && writer_)
        writer_->entriesDropped();
}

EntryStore::~EntryStore()
{
    if (!pending_.isEmpty() && !givenUp_) {
        retryAt_ = 0;
        flushPending();
    }
    // The writer writes what waits, for a bounded time, before it ends.
    writer_.reset();
}

std::optional<Error> EntryStore::takeProblem()
{
    if (problems_.isEmpty())
        return std::nullopt;
    return problems_.takeFirst();
}

RecordedFeed EntryStore::record(const QString &feed, const QList<SeenEntry> &entries)
{
    if (givenUp_)
        return {};
    if (!writable())
        return recordLater(feed, entries);
    Recording recording;
    const Watched watched = !watched_ ? Watched::Unknown : watched_->contains(feed) ? Watched::Yes : Watched::No;
    if (!attempt([&](const QSqlDatabase &database) {
            recording = RecordEntries(database, feed, entries, now(), limits_, watched);
        }))
        return givenUp_ ? RecordedFeed{} : recordLater(feed, entries);
    writer_->add(recording.jobs);
    if (recording.pruned)
        writer_->entriesDropped();
    return recording.answer;
}

// The answer of a recording the store could not write: what it holds of
// the feed, where it can be read, with every change waiting applied, this
// recording's too.
RecordedFeed EntryStore::recordLater(const QString &feed, const QList<SeenEntry> &entries)
{
    QList<KnownEntry> known;
    if (connection_) {
        try {
            known = KnownEntriesOf(connection_->database(), feed);
        } catch (const SqlFailure &) {
            // Not even readable: the answer is that of the changes alone.
        }
    }
    RecordedFeed recorded;
    recorded.firstTime = known.isEmpty() && !pending_.records(feed);
    const QHash<KeptKey, PendingChanges::EntryState> before = pending_.applied(feed, known);
    pending_.add(PendingChanges::Recording{feed, entries}, now());
    const QHash<KeptKey, PendingChanges::EntryState> after = pending_.applied(feed, known);
    QSet<KeptKey> listed;
    for (const SeenEntry &entry : entries) {
        const KeptKey key = KeepKey(entry.key);
        const PendingChanges::EntryState state = after.value(key);
        recorded.ids.append(state.id);
        recorded.unread.append(!state.marks.read);
        recorded.starred.append(state.marks.starred);
        if (!before.contains(key) && !listed.contains(key))
            recorded.newKeys.append(entry.key);
        listed.insert(key);
    }
    recorded.unreadCount = UnreadIn(after);
    return recorded;
}

void EntryStore::setWatchedFeeds(const QSet<QString> &feeds)
{
    watched_ = feeds;
    if (writable())
        attempt([&](const QSqlDatabase &database) { SetWatchedFeeds(database, feeds, now()); });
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
    if (writable() && attempt([&](const QSqlDatabase &database) {
            ChangeMark(database, id, change, now());
            answer = MarksOf(database, id);
        }))
        return answer;
    if (givenUp_ || !connection_)
        return {};
    // Kept for later, answered from what can be read.
    try {
        const QSqlDatabase &database = connection_->database();
        const std::optional<QString> feed = FeedOfEntry(database, id);
        if (!feed)
            return {};
        const MarkAnswer stored = MarksOf(database, id);
        pending_.add(PendingChanges::Mark{change, id, *feed}, now());
        answer.found = true;
        answer.marks = pending_.applied(id, *feed, stored.marks);
        answer.unreadCount = UnreadIn(pending_.applied(*feed, KnownEntriesOf(database, *feed)));
    } catch (const SqlFailure &) {
        // Unreadable too: the change alone is kept.
        pending_.add(PendingChanges::Mark{change, id, QString()}, now());
    }
    return answer;
}

void EntryStore::markRead(const QString &feed, const QString &key)
{
    const KeptKey kept = KeepKey(key);
    if (writable() && attempt([&](const QSqlDatabase &database) {
            if (const EntryId id = EntryByKey(database, feed, kept))
                ChangeMark(database, id, MarkChange::Read, now());
        }))
        return;
    if (!givenUp_)
        pending_.add(PendingChanges::KeyRead{feed, kept}, now());
}

void EntryStore::markAllRead(const QString &feed)
{
    if (writable() && attempt([&](const QSqlDatabase &database) { MarkFeedRead(database, feed, now()); }))
        return;
    if (!givenUp_)
        pending_.add(PendingChanges::FeedRead{feed}, now());
}

int EntryStore::unreadCount(const QString &feed)
{
    int count = 0;
    const bool waiting = pending_.feeds().contains(feed);
    attempt([&](const QSqlDatabase &database) {
        count =
            waiting ? UnreadIn(pending_.applied(feed, KnownEntriesOf(database, feed))) : UnreadCountOf(database, feed);
    });
    return count;
}

QHash<QString, int> EntryStore::unreadCounts()
{
    QHash<QString, int> counts;
    attempt([&](const QSqlDatabase &database) {
        counts = UnreadCountsOf(database);
        for (const QString &feed : pending_.feeds()) {
            const int count = UnreadIn(pending_.applied(feed, KnownEntriesOf(database, feed)));
            if (count > 0)
                counts.insert(feed, count);
            else
                counts.remove(feed);
        }
    });
    return counts;
}

ArchivePage EntryStore::archive(const ArchiveQuery &query, EntryId before, int limit)
{
    ArchivePage page;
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
    if (writable())
        attempt([&](const QSqlDatabase &database) { SetValidators(database, feed, validators); });
}

void EntryStore::setFeedTitle(const QString &feed, const QString &title)
{
    if (writable())
        attempt([&](const QSqlDatabase &database) { SetFeedTitle(database, feed, title); });
}

bool EntryStore::finishArchiving(int timeoutMs)
{
    return !writer_ || writer_->waitUntilIdle(timeoutMs);
}

// Whether changes can be written now: none wait, or those that waited were
// written now that it was time to try again.
bool EntryStore::writable()
{
    if (givenUp_)
        return false;
    if (pending_.isEmpty())
        return true;
    if (now() < retryAt_)
        return false;
    flushPending();
    return pending_.isEmpty();
}

void EntryStore::flushPending()
{
    QList<PendingChanges::Timed> changes = pending_.take();
    qsizetype written = 0;
    if (!attempt([&](const QSqlDatabase &) {
            for (; written < changes.size(); ++written)
                apply(changes.at(written));
        }))
        pending_.putBack(changes.mid(written));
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
    } else {
        const auto &recording = std::get<PendingChanges::Recording>(timed.change);
        const Watched watched = !watched_        ? Watched::Unknown
            : watched_->contains(recording.feed) ? Watched::Yes
                                                 : Watched::No;
        const Recording recorded =
            RecordEntries(database, recording.feed, recording.entries, timed.at, limits_, watched);
        writer_->add(recorded.jobs);
        if (recorded.pruned)
            writer_->entriesDropped();
    }
}

// Runs work on the open store, opening it first if need be, and tells
// whether it ran. Damage met on the way (at the opening, later, or by the
// archive's thread) moves the file aside and runs the work again on a new
// store, once in the store's life: a store damaged twice is on a disk that
// fails. A store that cannot be opened is given up; any other failure (a
// busy store, a disk that refuses) is waited out.
bool EntryStore::attempt(const Work &work)
{
    if (givenUp_)
        return false;
    try {
        try {
            if (writer_ && writer_->foundDamage())
                throw SqlFailure{kSqliteCorrupt, QStringLiteral("the archive found the database damaged")};
            if (!connection_)
                open();
            work(connection_->database());
        } catch (const SqlFailure &failure) {
            if (!failure.damage() || movedAside_)
                throw;
            moveAside(failure);
            open();
            work(connection_->database());
        }
        backOffMs_ = kFirstBackOffMs;
        return true;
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

// Tries again later, later each time: a store another copy of the
// program keeps busy is free again soon, a full disk not.
void EntryStore::wait(const SqlFailure &failure)
{
    retryAt_ = now() + backOffMs_;
    backOffMs_ = std::min(2 * backOffMs_, kLastBackOffMs);
    if (!Busy(failure) && !toldWaiting_) {
        toldWaiting_ = true;
        problems_.append(WaitingProblem(path_, ReasonOf(failure)));
    }
}

void EntryStore::open()
{
    PrepareStoreFiles(path_);
    auto connection = std::make_unique<SqlConnection>(path_);
    if (!UpgradeSchema(connection->database()))
        throw UnavailableProblem(path_, MadeByANewerVersion());
    connection_ = std::move(connection);
    packer_ = std::make_unique<BodyPacker>();
    writer_ = std::make_unique<ArchiveWriter>(path_, limits_);
    // A commit here never waits for the disk at a checkpoint: the archive's
    // thread takes the log in.
    connection_->leaveCheckpoints([this] {
        if (writer_)
            writer_->checkpoint();
    });
}

void EntryStore::moveAside(const SqlFailure &damage)
{
    movedAside_ = true;
    writer_.reset();
    connection_.reset();
    const QString movedTo = MoveAside(path_, clock_());
    problems_.append(MovedAsideProblem(path_, ReasonOf(damage), movedTo));
}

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
