#include "model/ReaderModel.h"

#include "check/WatchCheck.h"
#include "core/SiteAddresses.h"
#include "store/EntryStore.h"

#include <QSet>

namespace Tovrel {

ReaderModel::ReaderModel(ReaderOptions options, QObject *parent)
    : QObject(parent), options_(std::move(options)),
      store_(std::make_unique<EntryStore>(options_.entryStorePath.value_or(QString()))),
      // A store not asked for is no problem.
      problemTold_(!options_.entryStorePath), check_(std::make_unique<WatchCheck>(options_.fetchPolicy))
{
    check_->onFeedStarted = [this](const WatchedFeed &feed) { feedStarted(feed); };
    check_->onFeedChecked = [this](const FeedCheck &check) { feedChecked(check); };
    check_->onFinished = [this] { checkFinished(); };
    checkTimer_.setInterval(options_.checkInterval);
    connect(&checkTimer_, &QTimer::timeout, this, &ReaderModel::checkEveryUser);
}

ReaderModel::~ReaderModel() = default;

void ReaderModel::setWatchEntries(const QList<WatchEntry> &entries)
{
    lineFeeds_.clear();
    lineNames_.clear();
    linesOfFeed_.clear();
    for (const WatchEntry &entry : entries) {
        // A line with no number is no user's: it has no feed to check or mark.
        const QString feed =
            entry.checkable() ? FeedAddressFor(options_.FeedServiceHost, entry.number.text) : QString();
        if (!feed.isEmpty())
            linesOfFeed_[feed].append(int(lineFeeds_.size()));
        lineFeeds_.append(feed);
        lineNames_.append(entry.name.readable() ? entry.name.text : QString());
    }
    unread_ = store_->unreadCounts();
}

QString ReaderModel::feedOfLine(int line) const
{
    return lineFeeds_.value(line);
}

int ReaderModel::lineOfFeed(const QString &feed) const
{
    const QList<int> lines = linesOfFeed_.value(feed);
    return lines.isEmpty() ? -1 : lines.first();
}

WatchLineStatus ReaderModel::lineStatus(int line) const
{
    const QString feed = lineFeeds_.value(line);
    if (feed.isEmpty())
        return {};
    const FeedStatus status = status_.value(feed);
    return {unread_.value(feed), status.checking, status.failure};
}

QList<bool> ReaderModel::recordListing(const QString &feed, const QList<FeedEntry> &entries)
{
    listedFeed_ = feed;
    listedKeys_.clear();
    listedKeys_.reserve(entries.size());
    for (const FeedEntry &entry : entries)
        listedKeys_.append(entry.key);
    record(feed, entries, &listedUnread_);
    return listedUnread_;
}

void ReaderModel::markListedEntryRead(int line)
{
    if (line < 0 || line >= listedUnread_.size() || !listedUnread_[line])
        return;
    store_->markRead(listedFeed_, listedKeys_[line]);
    listedUnread_[line] = false;
    emit listedLineChanged(line);
    setUnread(listedFeed_, store_->unreadCount(listedFeed_));
}

void ReaderModel::markFeedRead(const QString &feed)
{
    if (feed.isEmpty())
        return;
    store_->markAllRead(feed);
    if (feed == listedFeed_) {
        listedUnread_.fill(false);
        emit listedMarksChanged();
    }
    setUnread(feed, 0);
}

bool ReaderModel::checking() const
{
    return check_->running();
}

void ReaderModel::beginChecking()
{
    if (checkingBegun_ || options_.checkInterval <= std::chrono::milliseconds::zero())
        return;
    checkingBegun_ = true;
    checkEveryUser();
    checkTimer_.start();
}

void ReaderModel::checkEveryUser()
{
    if (check_->running())
        return;
    QList<WatchedFeed> feeds;
    QSet<QString> listed;
    for (qsizetype line = 0; line < lineFeeds_.size(); ++line) {
        const QString &feed = lineFeeds_[line];
        if (!feed.isEmpty() && !listed.contains(feed)) {
            listed.insert(feed);
            feeds.append({lineNames_[line], feed});
        }
    }
    posted_.clear();
    firstPosted_.clear();
    check_->start(feeds);
    emit checkingChanged(true);
}

void ReaderModel::stop()
{
    checkTimer_.stop();
    checkingBegun_ = true; // no check begins after this
    if (check_->running()) {
        check_->stop();
        for (auto status = status_.begin(); status != status_.end(); ++status)
            status->checking = false;
        emit checkingChanged(false);
    }
}

std::optional<Error> ReaderModel::takeProblemToTell()
{
    std::optional<Error> problem = store_->takeProblem();
    // One box a run: what the store meets after it has said it cannot keep
    // the marks changes nothing for the user.
    if (!problem || problemTold_)
        return std::nullopt;
    problemTold_ = true;
    return problem;
}

void ReaderModel::feedStarted(const WatchedFeed &feed)
{
    status_[feed.feed].checking = true;
    linesChanged(feed.feed);
}

void ReaderModel::feedChecked(const FeedCheck &check)
{
    FeedStatus &status = status_[check.watched.feed];
    status.checking = false;
    status.failure = check.failure ? check.failure->message() : QString();
    if (!check.failure) {
        const Recorded recorded = record(check.watched.feed, check.entries);
        // A feed's first check ever only sets the marks: everything would be
        // new.
        if (!recorded.firstTime && !recorded.newTitles.isEmpty()) {
            posted_.append({check.watched.name, recorded.newTitles});
            if (firstPosted_.isEmpty())
                firstPosted_ = check.watched.feed;
        }
    }
    linesChanged(check.watched.feed);
}

void ReaderModel::checkFinished()
{
    emit checkingChanged(false);
    if (posted_.isEmpty())
        return;
    emit newEntriesFound(NewEntriesNotice(posted_), firstPosted_);
    posted_.clear();
}

ReaderModel::Recorded ReaderModel::record(const QString &feed, const QList<FeedEntry> &entries, QList<bool> *unread)
{
    QList<SeenEntry> seen;
    seen.reserve(entries.size());
    for (const FeedEntry &entry : entries)
        seen.append({entry.key, entry.title});
    const RecordedFeed recorded = store_->record(feed, seen);
    if (unread)
        *unread = recorded.unread;
    Recorded result{recorded.firstTime, {}};
    if (!recorded.newKeys.isEmpty()) {
        QHash<QString, QString> titles;
        for (const FeedEntry &entry : entries)
            titles.insert(entry.key, entry.title);
        for (const QString &key : recorded.newKeys)
            result.newTitles.append(titles.value(key));
    }
    setUnread(feed, recorded.unreadCount);
    return result;
}

void ReaderModel::setUnread(const QString &feed, int count)
{
    if (count > 0)
        unread_.insert(feed, count);
    else
        unread_.remove(feed);
    linesChanged(feed);
}

void ReaderModel::linesChanged(const QString &feed)
{
    for (const int line : linesOfFeed_.value(feed))
        emit watchLineChanged(line);
}

} // namespace Tovrel
