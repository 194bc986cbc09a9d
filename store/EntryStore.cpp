#include "store/EntryStore.h"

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

} // namespace

EntryStore::EntryStore(const QString &path, Clock clock) : path_(path), clock_(std::move(clock))
{
    run([](const QSqlDatabase &) {});
}

EntryStore::~EntryStore() = default;

std::optional<Error> EntryStore::takeProblem()
{
    if (problems_.isEmpty())
        return std::nullopt;
    return problems_.takeFirst();
}

RecordedFeed EntryStore::record(const QString &feed, const QList<SeenEntry> &entries)
{
    RecordedFeed recorded;
    run([&](const QSqlDatabase &database) { recorded = RecordEntries(database, feed, entries, now()); });
    return recorded;
}

void EntryStore::markRead(const QString &feed, const QString &key)
{
    run([&](const QSqlDatabase &database) { MarkEntryRead(database, feed, key, now()); });
}

void EntryStore::markAllRead(const QString &feed)
{
    run([&](const QSqlDatabase &database) { MarkFeedRead(database, feed, now()); });
}

int EntryStore::unreadCount(const QString &feed)
{
    int count = 0;
    run([&](const QSqlDatabase &database) { count = UnreadCountOf(database, feed); });
    return count;
}

QHash<QString, int> EntryStore::unreadCounts()
{
    QHash<QString, int> counts;
    run([&](const QSqlDatabase &database) { counts = UnreadCountsOf(database); });
    return counts;
}

// Runs work on the open store, opening it first if need be. Damage met on
// the way (at the opening or later) moves the file aside and runs the work
// again on a new store, once in the store's life: a store damaged twice is
// on a disk that fails. Any other failure ends the store's keeping marks.
void EntryStore::run(const std::function<void(const QSqlDatabase &)> &work)
{
    if (givenUp_)
        return;
    try {
        try {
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
    } catch (const SqlFailure &failure) {
        giveUp(UnavailableProblem(path_, ReasonOf(failure)));
    } catch (const Error &problem) {
        giveUp(problem);
    }
}

void EntryStore::open()
{
    PrepareStoreFiles(path_);
    auto connection = std::make_unique<SqlConnection>(path_);
    if (!UpgradeSchema(connection->database()))
        throw UnavailableProblem(path_, MadeByANewerVersion());
    connection_ = std::move(connection);
}

void EntryStore::moveAside(const SqlFailure &damage)
{
    movedAside_ = true;
    connection_.reset();
    const QString movedTo = MoveAside(path_, clock_());
    problems_.append(MovedAsideProblem(path_, ReasonOf(damage), movedTo));
}

void EntryStore::giveUp(const Error &problem)
{
    connection_.reset();
    givenUp_ = true;
    problems_.append(problem);
}

qint64 EntryStore::now() const
{
    return clock_().toMSecsSinceEpoch();
}

} // namespace Tovrel
