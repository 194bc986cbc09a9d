#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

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

    // Leaves taking the log into the database file to another connection:
    // SQLite's own checkpoint would run within a commit of this one, and
    // wait there for the disk. Once a commit of this one leaves the log
    // with kCheckpointPages pages or more, due is called, on the
    // committing thread.
    void leaveCheckpoints(std::function<void()> due);
    // As many as SQLite's own checkpoint waits for.
    static constexpr int kCheckpointPages = 1000;

private:
    void close();

    QString name_;
    QSqlDatabase database_;
    std::function<void()> checkpointDue_;
};

} // namespace Tovrel
