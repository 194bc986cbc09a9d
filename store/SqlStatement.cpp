#include "store/SqlStatement.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <sqlite3.h>

namespace Tovrel {

SqlFailure FailureOf(const QSqlError &error)
{
    // The driver gives SQLite's result code as text; an extended code
    // carries the primary one in its low byte.
    return {error.nativeErrorCode().toInt() & 0xff, error.databaseText()};
}

QVariant TextValue(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QSqlQuery Prepare(const QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw FailureOf(query.lastError());
    return query;
}

void Run(QSqlQuery &query)
{
    if (!query.exec())
        throw FailureOf(query.lastError());
}

QSqlQuery Run(const QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query = Prepare(database, statement);
    Run(query);
    return query;
}

bool NextRow(QSqlQuery &query)
{
    // A page found damaged on the way ends the rows with an error.
    if (query.next())
        return true;
    if (query.lastError().isValid())
        throw FailureOf(query.lastError());
    return false;
}

QVariant ValueOf(const QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query = Run(database, statement);
    NextRow(query);
    return query.value(0);
}

sqlite3 *SqliteHandle(const QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

RawRows::RawRows(const QSqlDatabase &database, const char *statement) : connection_(SqliteHandle(database))
{
    if (!connection_)
        throw SqlFailure{SQLITE_MISUSE, QStringLiteral("no SQLite connection")};
    if (const int result = sqlite3_prepare_v2(connection_, statement, -1, &statement_, nullptr); result != SQLITE_OK)
        fail(result);
}

RawRows::~RawRows()
{
    sqlite3_finalize(statement_);
}

void RawRows::bind(int index, qint64 value)
{
    if (const int result = sqlite3_bind_int64(statement_, index, value); result != SQLITE_OK)
        fail(result);
}

void RawRows::bind(int index, const QString &text)
{
    if (const int result = sqlite3_bind_text16(statement_, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        result != SQLITE_OK)
        fail(result);
}

bool RawRows::next()
{
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        fail(result);
    return false;
}

bool RawRows::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

qint64 RawRows::integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

QStringView RawRows::textView(int column) const
{
    // In UTF-16, as Qt gave it: a text that is no valid Unicode (a lone
    // surrogate) comes back as it went in.
    const auto *units = static_cast<const char16_t *>(sqlite3_column_text16(statement_, column));
    return {units, sqlite3_column_bytes16(statement_, column) / 2};
}

void RawRows::fail(int code) const
{
    throw SqlFailure{code & 0xff, QString::fromUtf8(sqlite3_errmsg(connection_))};
}

Transaction::Transaction(const QSqlDatabase &database, Kind kind) : database_(database)
{
    Run(database_, kind == Kind::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    if (open_)
        QSqlQuery(QStringLiteral("ROLLBACK"), database_);
}

void Transaction::commit()
{
    Run(database_, QStringLiteral("COMMIT"));
    open_ = false;
}

} // namespace Tovrel
