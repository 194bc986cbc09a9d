#pragma once

#include "core/Error.h"
#include "core/HttpFetch.h"
#include "feed/FeedEntries.h"
#include "xml/ParseBudget.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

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
};

// Checks watched feeds in the background, a few at a time: each feed is
// fetched and parsed with the limits of any document, into a document of
// its own, and its entries read. Nothing of the window's is touched and
// nothing waits: every step runs in the event loop, and what the check
// finds is reported through the callbacks.
class WatchCheck {
public:
    // Feeds fetched at once; the rest wait their turn.
    static constexpr int kAtOnce = 4;
    // What the documents of the feeds under way may hold in memory together:
    // four feeds near the largest accepted do not each take the most one
    // document may.
    static constexpr qint64 kParseBytesAtOnce = qint64(400) * 1024 * 1024;

    explicit WatchCheck(const FetchPolicy &policy);
    ~WatchCheck();
    WatchCheck(const WatchCheck &) = delete;
    WatchCheck &operator=(const WatchCheck &) = delete;

    bool running() const { return running_; }
    // Checks every feed given once, in order; does nothing while a check runs.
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

    // Lets the requests that ended go, starts those waiting, and ends the
    // check once no feed is left.
    void goOn();
    void ended(Pending &pending, const std::optional<Error> &failure);

    FetchPolicy policy_;
    SharedParseBudget parseBudget_{kParseBytesAtOnce};
    bool running_ = false;
    QList<WatchedFeed> waiting_;
    std::vector<std::unique_ptr<Pending>> underWay_;
    // goOn runs from the event loop, never within a request's own call.
    QTimer goOn_;
};

} // namespace Tovrel
