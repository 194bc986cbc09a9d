/*
 * Runs SQL through Qt and turns its error returns into thrown SqlFailure, so callers need no
 * checks of their own. The helpers build on each other: ValueOf runs a statement through Run,
 * which goes through Prepare. Transaction ties BEGIN and ROLLBACK to a scope, and only a commit
 * that succeeded prevents the rollback.
 */
#include "store/SqlStatement.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

namespace Tovrel {

// For example, 261 (busy during recovery) & 0xff gives 5, plain SQLITE_BUSY.
SqlFailure FailureOf(const QSqlError &error)
{
    // The driver gives SQLite's result code as text; an extended code
    // carries the primary one in its low byte.
    return {error.nativeErrorCode().toInt() & 0xff, error.databaseText()};
}

// Qt binds a null QString as NULL, which a NOT NULL column refuses.
QVariant TextValue(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

sqlite3 *SqliteHandle(const QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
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
    // With no row, the value returned is an invalid QVariant, which toInt() reads as 0.
    NextRow(query);
    return query.value(0);
}

Transaction::Transaction(const QSqlDatabase &database, Kind kind) : database_(database)
{
    // IMMEDIATE takes the write lock at once, so what is read afterwards cannot be changed by
    // another connection before the commit.
    Run(database_, kind == Kind::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    // Not through Run, as an exception leaving a destructor would end the program.
    if (open_)
        QSqlQuery(QStringLiteral("ROLLBACK"), database_);
}

void Transaction::commit()
{
    Run(database_, QStringLiteral("COMMIT"));
    // Reached only if COMMIT did not throw; otherwise the destructor still rolls back.
    open_ = false;
}

} // namespace Tovrel
