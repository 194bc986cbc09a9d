#include "check/WatchCheck.h"

#include "core/SiteAddresses.h"
#include "core/WebAddress.h"
#include "feed/FeedEntries.h"
#include "store/EntryStore.h"
#include "xml/XmlParse.h"

#include <QHash>
#include <QSet>

namespace Tovrel {

// One user's feed under way: its request and the parser its body goes to.
struct WatchCheck::Pending {
    WatchedUser user;
    QString feed;
    DocumentParser parser;
    std::unique_ptr<HttpRequest> request;
    bool ended = false;

    Pending(const WatchedUser &watched, const QString &address)
        : user(watched), feed(address), parser(ShownAddress(address))
    {
    }
};

WatchCheck::WatchCheck(const QString &FeedServiceHost, const FetchPolicy &policy, EntryStore &store)
    : feedServiceHost_(FeedServiceHost), policy_(policy), store_(store)
{
    // A background fetch takes no part in the window's wait.
    policy_.watcher = nullptr;
    goOn_.setSingleShot(true);
    goOn_.setInterval(0);
    QObject::connect(&goOn_, &QTimer::timeout, &goOn_, [this] { goOn(); });
}

WatchCheck::~WatchCheck() = default;

void WatchCheck::start(const QList<WatchedUser> &users)
{
    if (running_)
        return;
    running_ = true;
    checks_.clear();
    waiting_.clear();
    QSet<QString> numbers;
    for (const WatchedUser &user : users) {
        if (!numbers.contains(user.number))
            waiting_.append(user);
        numbers.insert(user.number);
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
        const WatchedUser user = waiting_.takeFirst();
        auto pending = std::make_unique<Pending>(user, FeedAddressFor(feedServiceHost_, user.number));
        Pending &started = *pending;
        started.request = std::make_unique<HttpRequest>(
            started.feed, policy_, started.parser,
            [this, &started](const std::optional<Error> &failure) { ended(started, failure); });
        underWay_.push_back(std::move(pending));
        if (onUserStarted)
            onUserStarted(user);
        started.request->start();
    }
    if (waiting_.isEmpty() && underWay_.empty()) {
        running_ = false;
        if (onFinished)
            onFinished(checks_);
    }
}

void WatchCheck::ended(Pending &pending, const std::optional<Error> &failure)
{
    pending.ended = true;
    const UserCheck check = checked(pending, failure);
    checks_.append(check);
    // The request that called here is still on the stack: it goes once the
    // event loop has it back.
    goOn_.start();
    if (onUserChecked)
        onUserChecked(check);
}

UserCheck WatchCheck::checked(const Pending &pending, const std::optional<Error> &failure)
{
    UserCheck check;
    check.user = pending.user;
    check.feed = pending.feed;
    check.failure = failure;
    if (failure)
        return check;
    const FeedEntries read = ReadFeedEntries(pending.parser.documentElement());
    if (read.root != FeedEntries::Root::Rss) {
        check.failure = Error(Error::Kind::Content,
                              read.root == FeedEntries::Root::PermissionDenied ? kPermissionDenied : kNoOpenSpace);
        return check;
    }
    QList<SeenEntry> seen;
    QHash<QString, QString> titles;
    for (const FeedEntry &entry : read.entries) {
        seen.append({entry.key, entry.title});
        titles.insert(entry.key, entry.title);
    }
    const RecordedFeed recorded = store_.record(pending.feed, seen);
    check.firstTime = recorded.firstTime;
    check.unreadCount = recorded.unreadCount;
    for (const QString &key : recorded.newKeys)
        check.newTitles.append(titles.value(key));
    return check;
}

} // namespace Tovrel
