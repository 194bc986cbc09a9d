#pragma once

#include "store/StoreAccess.h"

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
    // Who checkpoints the log into the database file, which takes as long as
    // the log is large: the window's connection only once it is very large,
    // the archive's when it says (checkpointIfLarge), off its write turn.
    enum class Checkpoints { Rarely, WhenAsked };

    explicit SqlConnection(const QString &path, StoreAccess access = StoreAccess::ReadWrite,
                           Checkpoints checkpoints = Checkpoints::Rarely);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    const QSqlDatabase &database() const { return database_; }
    // Copies the log into the database file when it has grown past a
    // checkpoint's worth, without waiting for readers or writers.
    void checkpointIfLarge();

private:
    void close();

    QString name_;
    QSqlDatabase database_;
    int logPages_ = 0; // as the last commit of this connection left the log
};

} // namespace Tovrel
