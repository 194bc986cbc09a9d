#include "check/WatchCheck.h"

#include "core/WebAddress.h"
#include "feed/ListedFeed.h"
#include "xml/XmlParse.h"

#include <QSet>
#include <QUrl>

namespace Tovrel {

namespace {

// A feed's document, read as the window would read it: a reply that is no
// feed fails as it would on a click, and so does one whose entries the entry
// list cannot list whole.
FeedCheck Read(const WatchedFeed &watched, const XmlNode &root)
{
    FeedCheck check{watched, std::nullopt, {}, {}};
    FeedEntries read;
    try {
        // A blog followed by address is read into the shape every feed is
        // listed in, as a click on it reads it.
        read = ReadFeedEntries(watched.byAddress ? AsListedFeed(root, QUrl(watched.feed)) : root);
    } catch (const Error &error) {
        check.failure = error;
        return check;
    }
    if (read.root != FeedEntries::Root::Rss) {
        check.failure = Error(Error::Kind::Content,
                              read.root == FeedEntries::Root::PermissionDenied ? kPermissionDenied : kNoOpenSpace);
        return check;
    }
    try {
        read.rethrowFailure();
    } catch (const Error &error) {
        check.failure = error;
        return check;
    }
    check.title = read.title;
    check.entries = read.entries;
    return check;
}

} // namespace

// One feed under way: its request and the parser its body goes to.
struct WatchCheck::Pending {
    WatchedFeed watched;
    DocumentParser parser;
    std::unique_ptr<HttpRequest> request;
    bool ended = false;

    Pending(const WatchedFeed &feed, SharedParseBudget &budget)
        : watched(feed), parser(ShownAddress(feed.feed), ParseBudget::kMaxBytes, &budget)
    {
    }
};

WatchCheck::WatchCheck(const FetchPolicy &policy) : policy_(policy)
{
    // A background fetch takes no part in the window's wait.
    policy_.watcher = nullptr;
    goOn_.setSingleShot(true);
    goOn_.setInterval(0);
    QObject::connect(&goOn_, &QTimer::timeout, &goOn_, [this] { goOn(); });
}

WatchCheck::~WatchCheck() = default;

void WatchCheck::start(const QList<WatchedFeed> &feeds)
{
    if (running_)
        return;
    running_ = true;
    waiting_.clear();
    QSet<QString> addresses;
    for (const WatchedFeed &feed : feeds) {
        if (!addresses.contains(feed.feed))
            waiting_.append(feed);
        addresses.insert(feed.feed);
    }
    goOn_.start();
}

void WatchCheck::stop()
{
    running_ = false;
    waiting_.clear();
    underWay_.clear();
    goOn_.stop();
}

void WatchCheck::goOn()
{
    std::erase_if(underWay_, [](const std::unique_ptr<Pending> &pending) { return pending->ended; });
    if (!running_)
        return;
    while (!waiting_.isEmpty() && int(underWay_.size()) < kAtOnce) {
        auto pending = std::make_unique<Pending>(waiting_.takeFirst(), parseBudget_);
        Pending &started = *pending;
        FetchPolicy policy = policy_;
        policy.ifNoneMatch = started.watched.etag;
        policy.ifModifiedSince = started.watched.lastModified;
        started.request = std::make_unique<HttpRequest>(
            started.watched.feed, policy, started.parser,
            [this, &started](const std::optional<Error> &failure) { ended(started, failure); });
        underWay_.push_back(std::move(pending));
        if (onFeedStarted)
            onFeedStarted(started.watched);
        started.request->start();
    }
    if (waiting_.isEmpty() && underWay_.empty()) {
        running_ = false;
        if (onFinished)
            onFinished();
    }
}

void WatchCheck::ended(Pending &pending, const std::optional<Error> &failure)
{
    pending.ended = true;
    const ReplyInfo &reply = pending.request->reply();
    FeedCheck check{pending.watched, failure, {}, {}};
    if (!failure && reply.notModified()) {
        check.unchanged = true;
        // A 304 may leave out what did not change.
        check.etag = reply.etag.isEmpty() ? pending.watched.etag : reply.etag;
        check.lastModified = reply.lastModified.isEmpty() ? pending.watched.lastModified : reply.lastModified;
    } else if (!failure) {
        check = Read(pending.watched, pending.parser.documentElement());
        if (!check.failure) {
            check.etag = reply.etag;
            check.lastModified = reply.lastModified;
        }
    }
    // The request that called here is still on the stack: it goes once the
    // event loop has it back.
    goOn_.start();
    if (onFeedChecked)
        onFeedChecked(check);
}

} // namespace Tovrel
