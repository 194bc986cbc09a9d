#pragma once

#include "bench/Bench.h"
#include "bench/WatchFolder.h"

#include <QByteArray>
#include <QString>

namespace Tovrel {

// The watched users of a benchmark's check, and what an earlier check of
// them left in the store: every user's entries, all read since, but the
// newEntries first entries of the first usersWithNews users' feeds, posted
// after it; and each feed's title. The check is thus not the first: it
// finds those entries new, marks those users' lines and sends one
// notification.
struct CheckedBefore {
    int users = 0;
    int entries = 0; // of every user's feed, the same one
    int usersWithNews = 0;
    int newEntries = 0;
    // What the store keeps of each user's feed for the next check to send
    // back: the ETag its server sent (an older one for the users with news);
    // none when empty.
    QByteArray etag{};
};

// A user's feed at the feed service host.
QString UserFeed(const QString &host, int user);

// Makes the store at path as that earlier check left it (EntryStore, not
// timed).
void MakeStoreCheckedBefore(const QString &path, const QString &host, const QByteArray &feed,
                            const CheckedBefore &before);

// What the check does with the users' feeds once their bytes are in, the
// network left out, in milliseconds: each feed parsed into a document of
// its own (ParseXml, as the check's parser does), its entries read
// (ReadFeedEntries) and recorded (EntryStore::record) in a copy of the
// store at storePath, made from the one at checkedBefore. Throws when it
// finds other new entries than the check is to.
double ParseAndRecord(const QString &checkedBefore, const QString &storePath, const QString &host,
                      const QByteArray &feed, const CheckedBefore &before);

// A window in folder, started with a fresh copy of the store at
// checkedBefore, as a user starts the program with the watch list and the
// marks of the day before.
WindowProcess StartCheckWindow(const FeedServer &server, const WatchFolder &folder, const QString &checkedBefore,
                               int entries, WindowProcess::Engine engine);

// What the window's "check" answered (WindowChild.h): checkEveryUser() as
// F5 calls it, timed until checking() is false, a 10 ms timer's firings
// meanwhile and how late they came, and what the window then showed.
struct CheckRun {
    double ms = 0;
    double firings = 0;
    double latestLateMs = 0;
    double p99LateMs = 0;
};
// Runs the check in the window; throws unless it sent one notification
// and marked exactly the users with news.
CheckRun RunCheck(WindowProcess &window, const CheckedBefore &before);

} // namespace Tovrel
