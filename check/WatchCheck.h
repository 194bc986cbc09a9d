#pragma once

#include "core/Error.h"
#include "core/HttpFetch.h"
#include "feed/FeedEntries.h"
#include "xml/ParseBudget.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tovrel {

// A feed the check fetches, and the name of the watched user it is.
struct WatchedFeed {
    QString name;
    QString feed;           // its address
    bool byAddress = false; // a blog's feed in any format, not a QQ user's
    // What the feed's server said of the copy checked last (its ETag and
    // Last-Modified), sent back: a feed that has not changed since costs
    // its server a 304 and no body.
    QByteArray etag{};
    QByteArray lastModified{};
};

// What the check of one feed came to: its entries, read as the entry list
// reads them, or why it could not be read, as the window would say it.
struct FeedCheck {
    WatchedFeed watched;
    std::optional<Error> failure;
    QString title; // the feed's own
    QList<FeedEntry> entries;
    // The server said the feed has not changed since the copy named: no
    // entries were read, and none is missing.
    bool unchanged = false;
    // What to send back next time, when the check came to no failure.
    QByteArray etag{};
    QByteArray lastModified{};
    // How long the feed says a copy of it stays good (FeedTimeToLive),
    // when it was read and says so.
    std::optional<std::chrono::minutes> timeToLive{};
};

// Checks watched feeds in the background, a few at a time and at most two
// of one host: each feed is fetched and parsed with the limits of any
// document, into a document of its own, and its entries read. Nothing of
// the window's is touched and nothing waits: every step runs in the event
// loop, and what the check finds is reported through the callbacks. A
// feed's request ends and the next one starts in the same turn of the
// event loop.
class WatchCheck {
public:
    // Feeds fetched at once; the rest wait their turn.
    static constexpr int kAtOnce = 4;
    // Feeds of one host fetched at once, so that a site many watched blogs
    // share is asked politely. The QQ Zone feed service serves every QQ
    // user's feed, and takes kAtOnce.
    static constexpr int kAtOnceFromOneHost = 2;
    // What the documents of the feeds under way may hold in memory together:
    // four feeds near the largest accepted do not each take the most one
    // document may.
    static constexpr qint64 kParseBytesAtOnce = qint64(400) * 1024 * 1024;

    // FeedServiceHost is the QQ Zone feed service's host, as the settings
    // name it ("host" or "host:port").
    WatchCheck(const FetchPolicy &policy, const QString &FeedServiceHost);
    ~WatchCheck();
    WatchCheck(const WatchCheck &) = delete;
    WatchCheck &operator=(const WatchCheck &) = delete;

    bool running() const { return running_; }
    // Checks every feed given once, in order but for the hosts' turns; does
    // nothing while a check runs.
    void start(const QList<WatchedFeed> &feeds);
    // Ends a running check at once: the feeds not checked yet stay so, and
    // onFinished is not called.
    void stop();
    // The feeds fetched from now on go through proxy, those of a check
    // under way that have not started too.
    void setProxy(const ProxySetting &proxy) { policy_.proxy = proxy; }

    std::function<void(const WatchedFeed &)> onFeedStarted;
    std::function<void(const FeedCheck &)> onFeedChecked;
    std::function<void()> onFinished;

private:
    struct Pending;
    // The feeds of one host: those waiting, and how many are under way.
    struct Host {
        std::deque<WatchedFeed> waiting;
        int underWay = 0;
        int atOnce = kAtOnceFromOneHost;
    };

    // Starts waiting feeds while there is room, the hosts taking turns.
    void startWhatMay();
    void ended(Pending &pending, const std::optional<Error> &failure);
    // Frees the slot, starts the next request and reports what the feed
    // came to.
    void report(Pending &pending, const std::optional<Error> &failure);
    Host &hostNamed(const QString &name);

    FetchPolicy policy_;
    QString feedServiceHost_; // its name, as a feed's address names it
    SharedParseBudget parseBudget_{kParseBytesAtOnce};
    bool running_ = false;
    QHash<QString, Host> hosts_;
    // The hosts with feeds waiting and room for one more, in turn; each
    // once.
    std::deque<QString> hostsWithRoom_;
    std::vector<std::unique_ptr<Pending>> underWay_;
    // Requests that have ended go once their own call is over, from the
    // event loop.
    std::vector<std::unique_ptr<Pending>> ended_;
    QTimer letEndedGo_;
    // Where the documents read go to be freed; it waits for them as it
    // goes, before the budget they were charged to.
    QThreadPool documentsLetGo_;
};

} // namespace Tovrel
