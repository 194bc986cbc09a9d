#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

class QSqlError;
struct sqlite3;

namespace Tovrel {

// SQLite's primary result codes that the store tells apart.
constexpr int kSqlitePermission = 3;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteNoMemory = 7;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteInputOutput = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCannotOpen = 14;
constexpr int kSqliteNotADatabase = 26;

// A statement that failed: SQLite's primary result code and its own words.
struct SqlFailure {
    int code = 0;
    QString text;

    // The file is not a database, or not a whole one.
    bool damage() const { return code == kSqliteCorrupt || code == kSqliteNotADatabase; }
};

SqlFailure FailureOf(const QSqlError &error);

// A text to bind. Qt binds a null string as SQL NULL; the store's texts
// are never NULL, an absent one is empty.
QVariant TextValue(const QString &text);

// SQLite's own handle of a connection, for what Qt does not reach; null
// for a connection that is not SQLite's.
sqlite3 *SqliteHandle(const QSqlDatabase &database);

// These throw SqlFailure when SQLite refuses.

// A statement ready to have its values bound; read forward only, as the
// store reads every result once.
QSqlQuery Prepare(const QSqlDatabase &database, const QString &statement);
// Runs a prepared statement with the values bound to it.
void Run(QSqlQuery &query);
// Prepares and runs a statement that takes no values.
QSqlQuery Run(const QSqlDatabase &database, const QString &statement);
// Moves to the next row of a query run; false after the last.
bool NextRow(QSqlQuery &query);
// The first column of the first row a statement without values gives.
QVariant ValueOf(const QSqlDatabase &database, const QString &statement);

// A write transaction holds the write lock from its start: another copy of
// the program writing at the same moment waits for the lock here, within
// the busy timeout, instead of failing halfway through. A read
// transaction sees one state of the store throughout. Rolled back unless
// committed.
class Transaction {
public:
    // A transaction that only reads, and waits for no writer, or one that
    // writes.
    enum class Kind { Read, Write };

    explicit Transaction(const QSqlDatabase &database, Kind kind = Kind::Write);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    QSqlDatabase database_;
    bool open_ = true;
};

} // namespace Tovrel
