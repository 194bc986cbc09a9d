#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringView>

class QSqlError;
struct sqlite3;
struct sqlite3_stmt;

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

// SQLite's connection under Qt's; null where Qt's driver is not SQLite's.
sqlite3 *SqliteHandle(const QSqlDatabase &database);

// The rows of one statement read through SQLite's own interface: where
// every entry of a large feed is read, the QVariant Qt makes of each value
// costs more than SQLite's reading of it. Used within one call, on the
// connection's thread.
class RawRows {
public:
    RawRows(const QSqlDatabase &database, const char *statement);
    ~RawRows();
    RawRows(const RawRows &) = delete;
    RawRows &operator=(const RawRows &) = delete;

    void bind(int index, qint64 value); // index from 1, as SQLite counts
    void bind(int index, const QString &text);
    // Moves to the next row; false after the last.
    bool next();
    bool isNull(int column) const;
    qint64 integer(int column) const;
    // The text as SQLite holds it, valid until the next row.
    QStringView textView(int column) const;

private:
    [[noreturn]] void fail(int code) const;

    sqlite3 *connection_ = nullptr;
    sqlite3_stmt *statement_ = nullptr;
};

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
