#include "store/SqlConnection.h"

#include "store/SearchTokenizer.h"
#include "store/SqlStatement.h"
#include "store/StoreProblem.h"

#include <QCoreApplication>
#include <QSqlError>
#include <atomic>
#include <sqlite3.h>

namespace Tovrel {

namespace {

struct ConnectionText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Store)
};

constexpr QLatin1StringView kDriver("QSQLITE");

QString DriverMissing()
{
    return ConnectionText::tr("the SQLite driver of Qt is not installed");
}

// Longer than the longest write of the store (a first recording of a very
// large feed), short enough that the window is never held for long.
constexpr int kBusyTimeoutMs = 2000;

// Room for the pages of a feed of 100 000 entries, which a recording reads
// whole: read again from the file each time, they would cost more than the
// rest of the recording.
constexpr int kCacheKiB = 16 * 1024;

// Qt names each connection; two stores in one process each have their own.
QString UniqueName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("tovrel-entry-store-%1").arg(next++);
}

} // namespace

SqlConnection::SqlConnection(const QString &path) : name_(UniqueName())
{
    if (!QSqlDatabase::isDriverAvailable(kDriver))
        throw UnavailableProblem(path, DriverMissing());
    database_ = QSqlDatabase::addDatabase(kDriver, name_);
    try {
        database_.setDatabaseName(path);
        database_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!database_.open())
            throw FailureOf(database_.lastError());
        // The first statement reads the file: one that is no database
        // fails here. Where the log cannot be kept SQLite stays with its
        // rollback journal, which commits as safely, only with readers
        // waiting for writers.
        Run(database_, QStringLiteral("PRAGMA journal_mode = WAL"));
        // A commit waits for the disk only at checkpoints: a mark lost to a
        // power cut costs little, a commit that makes the window wait does
        // not.
        Run(database_, QStringLiteral("PRAGMA synchronous = NORMAL"));
        Run(database_, QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKiB));
        RegisterSearchTokenizer(database_);
    } catch (...) {
        close();
        throw;
    }
}

SqlConnection::~SqlConnection()
{
    close();
}

void SqlConnection::leaveCheckpoints(std::function<void()> due)
{
    sqlite3 *handle = SqliteHandle(database_);
    if (!handle)
        return;
    checkpointDue_ = std::move(due);
    // A hook of one's own takes the place of SQLite's automatic checkpoint.
    sqlite3_wal_hook(
        handle,
        [](void *self, sqlite3 *, const char *, int pages) {
            if (pages >= kCheckpointPages)
                static_cast<SqlConnection *>(self)->checkpointDue_();
            return SQLITE_OK;
        },
        this);
}

void SqlConnection::close()
{
    database_.close();
    database_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

} // namespace Tovrel
