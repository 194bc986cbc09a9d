#include "store/SqlConnection.h"

#include "store/SearchTokenizer.h"
#include "store/SqlStatement.h"
#include "store/StoreProblem.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QUrl>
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

// The log's pages past which a checkpoint copies it into the file, as
// SQLite's own default; the window's connection leaves it to the archive's
// up to many more, as a checkpoint there would hold the window.
constexpr int kCheckpointPages = 1000;
constexpr int kWindowCheckpointPages = 8000;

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

SqlConnection::SqlConnection(const QString &path, StoreAccess access, Checkpoints checkpoints) : name_(UniqueName())
{
    if (!QSqlDatabase::isDriverAvailable(kDriver))
        throw UnavailableProblem(path, DriverMissing());
    database_ = QSqlDatabase::addDatabase(kDriver, name_);
    try {
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
        if (access == StoreAccess::Unchangeable) {
            // Without its log's index SQLite reads a file in write-ahead
            // mode only as one that cannot change.
            QUrl file = QUrl::fromLocalFile(path);
            file.setQuery(QStringLiteral("immutable=1"));
            database_.setDatabaseName(file.toString(QUrl::FullyEncoded));
            options += QStringLiteral(";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
        } else {
            database_.setDatabaseName(path);
        }
        database_.setConnectOptions(options);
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
        if (checkpoints == Checkpoints::Rarely) {
            Run(database_, QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(kWindowCheckpointPages));
        } else {
            // Told of each commit, instead of checkpointing then.
            sqlite3_wal_hook(
                SqliteHandle(database_),
                [](void *pages, sqlite3 *, const char *, int count) {
                    *static_cast<int *>(pages) = count;
                    return SQLITE_OK;
                },
                &logPages_);
        }
        RegisterSearchTokenizer(database_);
    } catch (...) {
        close();
        throw;
    }
}

void SqlConnection::checkpointIfLarge()
{
    if (logPages_ < kCheckpointPages)
        return;
    logPages_ = 0;
    // A checkpoint that cannot copy everything now copies the rest later.
    sqlite3_wal_checkpoint_v2(SqliteHandle(database_), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

SqlConnection::~SqlConnection()
{
    close();
}

void SqlConnection::close()
{
    database_.close();
    database_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

} // namespace Tovrel
