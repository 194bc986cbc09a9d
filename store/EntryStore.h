#pragma once

#include "core/Error.h"
#include "store/Clock.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QSqlDatabase;

namespace Tovrel {

class SqlConnection;
struct SqlFailure;

// An entry as its feed lists it. The key is what tells it from the feed's
// other entries over time: its guid, else its link, else its title and
// publication date together.
struct SeenEntry {
    QString key;
    QString title;
};

// What recording a feed's entries found.
struct RecordedFeed {
    bool firstTime = false; // the feed had never been recorded before: its entries all start unread
    QStringList newKeys;    // the keys this recording saw first, in the order given
    QList<bool> unread;     // for each entry given, in order: not read yet
    int unreadCount = 0;    // the feed's unread entries in the store, after the recording
};

// Which entries of which feeds the user has read, kept in an SQLite
// database that other copies of the program may use at the same time.
// Nothing it does throws: a store that fails stops keeping marks (every
// method then does nothing and answers empty) and leaves a problem to tell
// the user. A damaged database file costs its marks, nothing more: it is
// moved aside and a new store begun in its place. Used on the thread that
// made it, as Qt's database connections are.
class EntryStore {
public:
    // Opens the store at path, or makes it.
    explicit EntryStore(const QString &path, Clock clock = SystemClock);
    ~EntryStore();
    EntryStore(const EntryStore &) = delete;
    EntryStore &operator=(const EntryStore &) = delete;

    // Whether the store keeps marks.
    bool available() const { return connection_ != nullptr; }
    // What went wrong that the user must be told (a damaged file moved
    // aside, a store that keeps no marks), each once, oldest first; then
    // nothing.
    std::optional<Error> takeProblem();

    // Records the entries a feed lists now: those not seen before are kept,
    // unread, with the time they were first seen.
    RecordedFeed record(const QString &feed, const QList<SeenEntry> &entries);
    void markRead(const QString &feed, const QString &key);
    void markAllRead(const QString &feed);
    int unreadCount(const QString &feed);
    // Every feed with unread entries, with their count.
    QHash<QString, int> unreadCounts();

private:
    void run(const std::function<void(const QSqlDatabase &)> &work);
    void open();
    void moveAside(const SqlFailure &damage);
    void giveUp(const Error &problem);
    qint64 now() const;

    QString path_;
    Clock clock_;
    std::unique_ptr<SqlConnection> connection_;
    bool givenUp_ = false;
    bool movedAside_ = false;
    QList<Error> problems_;
};

} // namespace Tovrel
