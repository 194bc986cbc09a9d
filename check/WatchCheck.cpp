#include "check/WatchCheck.h"

#include "check/FeedTimeToLive.h"
#include "core/WebAddress.h"
#include "feed/ListedFeed.h"
#include "xml/XmlParse.h"

#include <QSet>
#include <QUrl>
#include <algorithm>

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
        check.timeToLive = FeedTimeToLive(root);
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

// The host an address names, as the check counts its requests.
QString HostOf(const QUrl &address)
{
    return address.host().toLower();
}

} // namespace

// One feed under way: its request and the parser its body goes to.
struct WatchCheck::Pending {
    WatchedFeed watched;
    QString host;
    std::unique_ptr<DocumentParser> parser;
    std::unique_ptr<HttpRequest> request;

    Pending(const WatchedFeed &feed, const QString &hostName, SharedParseBudget &budget)
        : watched(feed), host(hostName),
          parser(std::make_unique<DocumentParser>(ShownAddress(feed.feed), ParseBudget::kMaxBytes, &budget))
    {
    }
};

WatchCheck::WatchCheck(const FetchPolicy &policy, const QString &FeedServiceHost)
    : policy_(policy), feedServiceHost_(HostOf(QUrl(QStringLiteral("http://") + FeedServiceHost)))
{
    // A background fetch takes no part in the window's wait.
    policy_.watcher = nullptr;
    documentsLetGo_.setMaxThreadCount(1);
    letEndedGo_.setSingleShot(true);
    letEndedGo_.setInterval(0);
    QObject::connect(&letEndedGo_, &QTimer::timeout, &letEndedGo_, [this] { ended_.clear(); });
}

WatchCheck::~WatchCheck() = default;

void WatchCheck::start(const QList<WatchedFeed> &feeds)
{
    if (running_)
        return;
    running_ = true;
    hosts_.clear();
    hostsWithRoom_.clear();
    QSet<QString> addresses;
    for (const WatchedFeed &feed : feeds) {
        if (addresses.contains(feed.feed))
            continue;
        addresses.insert(feed.feed);
        const QString name = HostOf(QUrl(feed.feed));
        Host &host = hostNamed(name);
        if (host.waiting.empty())
            hostsWithRoom_.push_back(name);
        host.waiting.push_back(feed);
    }
    // Started from the event loop, as a check is begun from a handler whose
    // caller may not expect the callbacks yet.
    QTimer::singleShot(0, &letEndedGo_, [this] { startWhatMay(); });
}

void WatchCheck::stop()
{
    running_ = false;
    hosts_.clear();
    hostsWithRoom_.clear();
    underWay_.clear();
}

WatchCheck::Host &WatchCheck::hostNamed(const QString &name)
{
    const auto found = hosts_.find(name);
    if (found != hosts_.end())
        return *found;
    Host &host = hosts_[name];
    if (name == feedServiceHost_)
        host.atOnce = kAtOnce;
    return host;
}

void WatchCheck::startWhatMay()
{
    if (!running_)
        return;
    while (!hostsWithRoom_.empty() && int(underWay_.size()) < kAtOnce) {
        const QString name = hostsWithRoom_.front();
        hostsWithRoom_.pop_front();
        Host &host = hosts_[name];
        auto pending = std::make_unique<Pending>(host.waiting.front(), name, parseBudget_);
        host.waiting.pop_front();
        ++host.underWay;
        // The host's turn comes again after the others'.
        if (!host.waiting.empty() && host.underWay < host.atOnce)
            hostsWithRoom_.push_back(name);
        Pending &started = *pending;
        FetchPolicy policy = policy_;
        policy.ifNoneMatch = started.watched.etag;
        policy.ifModifiedSince = started.watched.lastModified;
        started.request = std::make_unique<HttpRequest>(
            started.watched.feed, policy, *started.parser,
            [this, &started](const std::optional<Error> &failure) { ended(started, failure); });
        underWay_.push_back(std::move(pending));
        if (onFeedStarted)
            onFeedStarted(started.watched);
        started.request->start();
    }
    if (underWay_.empty() && hostsWithRoom_.empty()) {
        running_ = false;
        if (onFinished)
            onFinished();
    }
}

void WatchCheck::ended(Pending &pending, const std::optional<Error> &failure)
{
    report(pending, failure);
    // Its request is done with it, and what was read of it has been
    // recorded: the document goes. Handing a tree's memory back to the
    // system costs more than a small feed's parse, off the window's thread.
    documentsLetGo_.start([document = std::shared_ptr<DocumentParser>(std::move(pending.parser))] {});
    if (underWay_.empty() && hostsWithRoom_.empty() && running_) {
        running_ = false;
        if (onFinished)
            onFinished();
    }
}

void WatchCheck::report(Pending &pending, const std::optional<Error> &failure)
{
    const ReplyInfo &reply = pending.request->reply();
    FeedCheck check{pending.watched, failure, {}, {}};
    if (!failure && reply.notModified()) {
        check.unchanged = true;
        // A 304 may leave out what did not change.
        check.etag = reply.etag.isEmpty() ? pending.watched.etag : reply.etag;
        check.lastModified = reply.lastModified.isEmpty() ? pending.watched.lastModified : reply.lastModified;
    } else if (!failure) {
        check = Read(pending.watched, pending.parser->documentElement());
        if (!check.failure) {
            check.etag = reply.etag;
            check.lastModified = reply.lastModified;
        }
    }
    // The request that called here is still on the stack: it goes once the
    // event loop has it back. Its slot is free now.
    const auto at = std::find_if(underWay_.begin(), underWay_.end(),
                                 [&](const std::unique_ptr<Pending> &one) { return one.get() == &pending; });
    ended_.push_back(std::move(*at));
    underWay_.erase(at);
    letEndedGo_.start();
    Host &host = hosts_[pending.host];
    // A host that had no room is not among those waiting their turn.
    const bool hadNoRoom = host.underWay-- == host.atOnce;
    if (hadNoRoom && !host.waiting.empty())
        hostsWithRoom_.push_back(pending.host);
    // The next request is on its way before this one's findings are
    // recorded.
    if (!underWay_.empty() || !hostsWithRoom_.empty())
        startWhatMay();
    if (onFeedChecked)
        onFeedChecked(check);
}

} // namespace Tovrel
