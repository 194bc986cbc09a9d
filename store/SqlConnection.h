#pragma once

#include <QSqlDatabase>
#include <QString>

namespace Tovrel {

// One connection to the store's database file, set up as the store works:
// a write-ahead log, so that a reader never waits for a writer and a
// process killed mid-write leaves the last commit whole; a busy timeout for
// another copy of the program writing at the same time. Throws SqlFailure
// when SQLite refuses, an Error when Qt has no SQLite driver.
class SqlConnection {
public:
    explicit SqlConnection(const QString &path);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    const QSqlDatabase &database() const { return database_; }

private:
    void close();

    QString name_;
    QSqlDatabase database_;
};

} // namespace Tovrel
