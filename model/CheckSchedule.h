#pragma once

#include "core/Error.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <chrono>
#include <optional>

namespace Tovrel {

// When each feed may be checked again. A feed whose server asked not to be
// asked before a time (a 429 or 503 with Retry-After) waits until then; a
// feed whose fetches fail otherwise waits longer after each failure in a
// row, one check interval's worth first, doubling; a feed that says how
// long a copy of it stays good (its time to live) is not checked on the
// interval's timer before then. A feed that came whole but is none the
// reader can use (an error of kind Parse or Content: not well-formed, a
// user's blog that is not open) cost its server no more than any other
// and waits for nothing.
//
// Kept for the run only: after a start the first check asks each feed
// again, once, and with what the store keeps of it (its ETag) a feed that
// has not changed costs its server no body.
class CheckSchedule {
public:
    // The longest a feed is left out of the checks after a failure: a
    // Retry-After further off is taken as this, so that neither a server
    // nor a clock gone wrong can end a feed's checks for good.
    static constexpr std::chrono::hours kLongestWait{6};
    // The longest a feed's own time to live is taken for.
    static constexpr std::chrono::hours kLongestTimeToLive{24};
    // The first wait after a failure when checks come only when asked.
    static constexpr std::chrono::minutes kFirstWaitWithoutInterval{5};

    // Who asked for a check of every feed: the interval's timer (the first
    // check after the start too), or the user (F5). The timer's checks
    // leave out the feeds that wait and those within their time to live;
    // the user's only those that wait. The user asking for one feed alone
    // asks for it whatever it waits for, as a click on its line does.
    enum class Asker { Timer, User };

    explicit CheckSchedule(std::chrono::milliseconds interval);
    // The failures from now on wait by this interval; the waits begun stay.
    void setInterval(std::chrono::milliseconds interval) { interval_ = interval; }

    // Whether a check that asker began at now fetches the feed.
    bool due(const QString &feed, const QDateTime &now, Asker asker) const;
    // What the check of a feed begun at began came to: its document read,
    // with the time to live it says; its server saying it has not changed
    // (its time to live is the one it said before); a failure, whose
    // details may say when its server asked to be asked again.
    void read(const QString &feed, const QDateTime &began, std::optional<std::chrono::minutes> timeToLive);
    void unchanged(const QString &feed, const QDateTime &began);
    void failed(const QString &feed, const QDateTime &began, const Error &failure);
    // The user listed the feed: it no longer waits for its failures.
    void listed(const QString &feed);
    // Until when the feed waits after its last failure; invalid when it
    // does not.
    QDateTime waitsUntil(const QString &feed) const;

private:
    struct Feed {
        int failures = 0; // in a row
        QDateTime waitsUntil;
        bool serverSaid = false; // waitsUntil is the server's Retry-After
        std::optional<std::chrono::minutes> timeToLive;
        QDateTime goodUntil; // the time to live, from the last check that fetched it
    };

    void fetched(const QString &feed, const QDateTime &began, std::optional<std::chrono::minutes> timeToLive);
    void endWait(const QString &feed);

    std::chrono::milliseconds interval_;
    QHash<QString, Feed> feeds_; // those that wait or say their time to live
};

} // namespace Tovrel
