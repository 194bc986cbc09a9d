/*
 * Keeps what the watch list and the open listing show, and carries a check of the feeds from its
 * start to the notice of new entries. A check goes from checkFeeds through feedStarted and
 * feedChecked to checkFinished, and each result reaches the schedule, the store and the feed's
 * status. Marks go to the store first; the listed lines, unread counts and signals follow. A
 * listing may be shown before the store has answered, and recordingWritten then fills in its
 * numbers and marks. Lines are known by their position in the last setWatchEntries call, feeds by
 * their string.
 */
#include "model/ReaderModel.h"

#include "check/WatchCheck.h"
#include "store/EntryStore.h"

#include <QSet>
#include <algorithm>

namespace Tovrel {

namespace {

// An entry for the store: its key and title now, its other texts read from
// the document only if the store needs them, on the archive's thread (the
// document cannot change, and the entry keeps it).
SeenEntry Seen(const FeedEntry &entry)
{
    return {entry.key, entry.title,
            [entry] {
                return EntryTexts{entry.link(), entry.pubDate(), entry.description()};
            },
            entry.hasDescription};
}

// The entries of the keys a recording found new, as a notice names them.
QList<NewEntry> NewEntriesOf(const QList<FeedEntry> &entries, const QStringList &newKeys)
{
    // The pointers lead into entries and live no longer than this call. Of two entries with one
    // key the later is named, and a key without an entry is passed over; the order is that of
    // newKeys.
    QHash<QString, const FeedEntry *> byKey;
    for (const FeedEntry &entry : entries)
        byKey.insert(entry.key, &entry);
    QList<NewEntry> found;
    for (const QString &key : newKeys) {
        if (const FeedEntry *entry = byKey.value(key))
            found.append({entry->title, entry->pubDate()});
    }
    return found;
}

} // namespace

// The later members read options_, not options, which has been moved from by then; options_ must
// therefore stay declared before them. Without a path the store is still made, with an empty one,
// so the other methods need no check for a missing store.
ReaderModel::ReaderModel(ReaderOptions options, QObject *parent)
    : QObject(parent), options_(std::move(options)),
      store_(
          std::make_unique<EntryStore>(options_.entryStorePath.value_or(QString()), SystemClock, options_.storeLimits)),
      check_(std::make_unique<WatchCheck>(options_.fetchPolicy, options_.FeedServiceHost)),
      schedule_(options_.checkInterval)
{
    check_->onFeedStarted = [this](const WatchedFeed &feed) { feedStarted(feed); };
    check_->onFeedChecked = [this](const FeedCheck &check) { feedChecked(check); };
    check_->onFinished = [this] { checkFinished(); };
    store_->onRecordingWritten(
        [this](const QString &feed, const RecordedFeed &written) { recordingWritten(feed, written); });
    connect(&checkTimer_, &QTimer::timeout, this, [this] { checkFeeds(watchedFeeds(), CheckSchedule::Asker::Timer); });
}

ReaderModel::~ReaderModel() = default;

void ReaderModel::setWatchEntries(const QList<WatchEntry> &entries)
{
    // Only what depends on line numbers is rebuilt. status_ and schedule_ go by feed, so a failure
    // or a wait outlives an edit of the list.
    lineFeeds_.clear();
    lineNames_.clear();
    linesOfFeed_.clear();
    addressFeeds_.clear();
    QSet<QString> watched{options_.defaultFeed};
    for (const WatchEntry &entry : entries) {
        // A line with no number or address is no user's: it has no feed to
        // check or mark.
        const QString feed = entry.feed(options_.FeedServiceHost);
        if (!feed.isEmpty()) {
            // The size before the append is this line's number. Lines with feeds A, none, A give
            // linesOfFeed_[A] = {0, 2}; the empty feed is appended too, or the later lines would
            // shift.
            linesOfFeed_[feed].append(int(lineFeeds_.size()));
            watched.insert(feed);
            if (entry.isFeed())
                addressFeeds_.insert(feed);
        }
        lineFeeds_.append(feed);
        lineNames_.append(entry.name.readable() ? entry.name.text : QString());
    }
    store_->setWatchedFeeds(watched);
    // The counts are replaced whole and no watchLineChanged is sent, unlike in setUnread.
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
    // The wait is given only beside a failure's text; a feed whose last check succeeded shows
    // none.
    const FeedStatus status = status_.value(feed);
    return {unread_.value(feed), status.checking, status.failure,
            status.failure.isEmpty() ? QDateTime() : schedule_.waitsUntil(feed)};
}

void ReaderModel::recordListing(const QString &feed, const QString &title, const QList<FeedEntry> &entries)
{
    // Set before record, as recordingWritten compares a later answer with listedFeed_ to find out
    // whether it belongs to the lines shown.
    listedFeed_ = feed;
    // Asked before listed ends the wait. The lines are then redrawn at the end even if the unread
    // count stays the same, in which case setUnread sends nothing.
    const bool waited = schedule_.waitsUntil(feed).isValid();
    // Read whole now, the feed is fetched again by the next check.
    schedule_.listed(feed);
    record(feed, title, entries, &listed_);
    emit listedMarksChanged();
    if (waited)
        linesChanged(feed);
}

void ReaderModel::clearListing()
{
    // listedFeed_ keeps its value, but with no lines left a late recording or mark finds nothing
    // here to change.
    listed_.clear();
}

bool ReaderModel::listedMarksKnown() const
{
    return std::none_of(listed_.cbegin(), listed_.cend(), [](const ListedEntry &entry) { return entry.awaited; });
}

EntryMarks ReaderModel::listedMarks(int line) const
{
    return listed_.value(line).marks;
}

EntryId ReaderModel::listedId(int line) const
{
    return listed_.value(line).id;
}

void ReaderModel::markListedEntryRead(int line)
{
    if (line < 0 || line >= listed_.size())
        return;
    ListedEntry &entry = listed_[line];
    // An awaited line is drawn as read before its marks are known, so marks.read says nothing
    // about it; only readMeanwhile tells whether the user has read it.
    if (entry.awaited ? entry.readMeanwhile : entry.marks.read)
        return;
    if (entry.id) {
        markEntryRead(entry.id);
        return;
    }
    // An entry recorded while the store was busy, or whose recording the
    // store still writes, has no number yet.
    store_->markRead(listedFeed_, entry.key);
    entry.marks.read = true;
    entry.readMeanwhile = true;
    emit listedLineChanged(line);
    // While the marks are awaited the count is left alone: recordingWritten sets it once the
    // recording is written.
    if (!entry.awaited)
        setUnread(listedFeed_, store_->unreadCount(listedFeed_));
}

void ReaderModel::markListedEntryUnread(int line)
{
    // A line still without a number is left as it is; only marking as read can go by feed and key
    // instead.
    if (listedId(line))
        markEntryUnread(listedId(line));
}

void ReaderModel::toggleListedEntryStar(int line)
{
    if (listedId(line))
        setEntryStarred(listedId(line), !listed_[line].marks.starred);
}

int ReaderModel::nextUnreadListedLine(int line) const
{
    // A line of -1 starts at the first entry, and the search does not wrap round at the end.
    // Awaited lines count as read and are passed over.
    for (int next = std::max(line + 1, 0); next < listed_.size(); ++next)
        if (!listed_[next].marks.read)
            return next;
    return -1;
}

void ReaderModel::markFeedRead(const QString &feed)
{
    if (feed.isEmpty())
        return;
    store_->markAllRead(feed);
    if (feed == listedFeed_) {
        for (ListedEntry &entry : listed_) {
            // Awaited lines are noted as read by the user, or recordingWritten would turn them
            // unread again with the marks from the recording.
            entry.readMeanwhile = entry.readMeanwhile || entry.awaited;
            if (!entry.marks.read) {
                entry.marks.read = true;
                emit entryMarksChanged(entry.id, entry.marks);
            }
        }
        emit listedMarksChanged();
    }
    emit feedMarkedRead(feed);
    setUnread(feed, 0);
}

ArchivePage ReaderModel::archivePage(const ArchiveQuery &query, EntryId before) const
{
    return store_->archive(query, before);
}

std::optional<ArchivedEntry> ReaderModel::archivedEntry(EntryId id) const
{
    return store_->entry(id);
}

void ReaderModel::markEntryRead(EntryId id)
{
    // The lookup yields the feed that applyMark needs, and spares a write and its signals when the
    // entry is unknown or already read.
    const std::optional<ArchivedEntry> entry = store_->entry(id);
    if (entry && !entry->line.marks.read)
        applyMark(id, entry->line.feed, store_->markRead(id));
}

void ReaderModel::markEntryUnread(EntryId id)
{
    const std::optional<ArchivedEntry> entry = store_->entry(id);
    if (entry && entry->line.marks.read)
        applyMark(id, entry->line.feed, store_->markUnread(id));
}

void ReaderModel::setEntryStarred(EntryId id, bool starred)
{
    const std::optional<ArchivedEntry> entry = store_->entry(id);
    if (entry && entry->line.marks.starred != starred)
        applyMark(id, entry->line.feed, starred ? store_->star(id) : store_->unstar(id));
}

QList<std::pair<QString, QString>> ReaderModel::watchedFeeds() const
{
    QList<std::pair<QString, QString>> feeds;
    QSet<QString> listed;
    // A feed on several lines is checked once, under the name on its first line: lines Ann/A,
    // Bob/B, Al/A give Ann/A and Bob/B. The order is the list's, which checkFinished relies on for
    // the notice.
    for (qsizetype line = 0; line < lineFeeds_.size(); ++line) {
        if (!lineFeeds_[line].isEmpty() && !listed.contains(lineFeeds_[line])) {
            listed.insert(lineFeeds_[line]);
            feeds.append({lineNames_[line], lineFeeds_[line]});
        }
    }
    return feeds;
}

bool ReaderModel::checking() const
{
    return check_->running();
}

void ReaderModel::beginChecking()
{
    if (checkingBegun_ || stopped_)
        return;
    // From here on setCheckInterval may start the timer; before, it only stores the interval. A
    // second call of beginChecking does nothing.
    checkingBegun_ = true;
    if (options_.checkAtStart)
        checkFeeds(watchedFeeds(), CheckSchedule::Asker::Timer);
    scheduleChecks();
}

void ReaderModel::setCheckInterval(std::chrono::milliseconds interval)
{
    options_.checkInterval = interval;
    schedule_.setInterval(interval);
    if (checkingBegun_)
        scheduleChecks();
}

void ReaderModel::scheduleChecks()
{
    // An interval of zero or less means no timed checks. Testing stopped_ here keeps a change of
    // interval after stop from starting the timer again.
    if (stopped_ || options_.checkInterval <= std::chrono::milliseconds::zero())
        checkTimer_.stop();
    else
        checkTimer_.start(options_.checkInterval);
}

std::chrono::milliseconds ReaderModel::checkInterval() const
{
    // Tells what the timer does, not what the options hold: zero before beginChecking and after
    // stop, even with an interval set.
    return checkTimer_.isActive() ? checkTimer_.intervalAsDuration() : std::chrono::milliseconds::zero();
}

void ReaderModel::setProxy(const ProxySetting &proxy)
{
    check_->setProxy(proxy);
}

void ReaderModel::checkEveryUser()
{
    checkFeeds(watchedFeeds(), CheckSchedule::Asker::User);
}

void ReaderModel::checkLine(int line)
{
    const QString feed = feedOfLine(line);
    // No asker is passed, so the schedule is not consulted and a waiting feed is fetched as well.
    if (!feed.isEmpty())
        checkFeeds({{lineNames_.value(line), feed}}, std::nullopt);
}

void ReaderModel::checkFeeds(const QList<std::pair<QString, QString>> &named, std::optional<CheckSchedule::Asker> asker)
{
    // A request made during a check is dropped, not queued; posted_ and checkBegan_ belong to one
    // check at a time.
    if (check_->running())
        return;
    QList<WatchedFeed> feeds;
    // One moment serves the whole check: due is asked with it, and the waits and times to live are
    // counted from it, however late a feed's reply comes.
    checkBegan_ = QDateTime::currentDateTimeUtc();
    // Read at once for every feed: a query for each would cost a check of
    // many feeds more than it reads.
    const QHash<QString, FetchValidators> sent = store_->fetchValidators();
    for (const auto &[name, feed] : named) {
        if (asker && !schedule_.due(feed, checkBegan_, *asker))
            continue;
        const FetchValidators validators = sent.value(feed);
        feeds.append(
            {name, feed, addressFeeds_.contains(feed), validators.etag.toLatin1(), validators.lastModified.toLatin1()});
    }
    posted_.clear();
    // The check is started even when every feed was left out and the list is empty.
    // checkingChanged(true) is answered by false from either checkFinished or stop.
    check_->start(feeds);
    emit checkingChanged(true);
}

void ReaderModel::stop()
{
    stopped_ = true; // no check begins or comes after this
    checkTimer_.stop();
    if (check_->running()) {
        check_->stop();
        // Feeds under way when the check is stopped would otherwise keep showing as being checked.
        for (auto status = status_.begin(); status != status_.end(); ++status)
            status->checking = false;
        emit checkingChanged(false);
    }
}

std::optional<Error> ReaderModel::takeProblemToTell()
{
    std::optional<Error> problem = store_->takeProblem();
    // A store not asked for is no problem.
    if (!options_.entryStorePath)
        return std::nullopt;
    return problem;
}

void ReaderModel::feedStarted(const WatchedFeed &feed)
{
    status_[feed.feed].checking = true;
    linesChanged(feed.feed);
}

void ReaderModel::feedChecked(const FeedCheck &check)
{
    // Status and schedule are brought up to date before record, which can redraw the feed's lines
    // through setUnread; lineStatus reads both.
    FeedStatus &status = status_[check.watched.feed];
    status.checking = false;
    status.failure = check.failure ? check.failure->message() : QString();
    if (check.failure)
        schedule_.failed(check.watched.feed, checkBegan_, *check.failure);
    else if (check.unchanged)
        schedule_.unchanged(check.watched.feed, checkBegan_);
    else
        schedule_.read(check.watched.feed, checkBegan_, check.timeToLive);
    // An unchanged feed brought no entries, so there is nothing to record or to announce.
    if (!check.failure && !check.unchanged) {
        const RecordedFeed recorded = record(check.watched.feed, check.title, check.entries);
        // A feed's first check ever only sets the marks: everything would be
        // new.
        if (!recorded.firstTime && !recorded.newKeys.isEmpty())
            posted_.append({check.watched.name, check.watched.feed, NewEntriesOf(check.entries, recorded.newKeys)});
    }
    // What the server said of the feed, kept for next time, unless it is
    // what the store holds already: most checks find most feeds unchanged.
    if (!check.failure && (check.etag != check.watched.etag || check.lastModified != check.watched.lastModified))
        store_->setFetchValidators(check.watched.feed,
                                   {QString::fromLatin1(check.etag), QString::fromLatin1(check.lastModified)});
    linesChanged(check.watched.feed);
}

void ReaderModel::checkFinished()
{
    emit checkingChanged(false);
    if (posted_.isEmpty())
        return;
    // The notice takes the users in the check's order, the watch list's,
    // whatever order their replies came in.
    const QList<std::pair<QString, QString>> watched = watchedFeeds();
    // A feed taken off the list during the check has no place and gets watched.size(), which sorts
    // it last; the stable sort keeps such feeds in the order their replies came.
    QHash<QString, qsizetype> place;
    for (qsizetype at = 0; at < watched.size(); ++at)
        place.insert(watched[at].second, at);
    std::stable_sort(posted_.begin(), posted_.end(), [&](const NewEntries &a, const NewEntries &b) {
        return place.value(a.feed, watched.size()) < place.value(b.feed, watched.size());
    });
    emit newEntriesFound(NewEntriesNotice(posted_));
    posted_.clear();
}

RecordedFeed ReaderModel::record(const QString &feed, const QString &title, const QList<FeedEntry> &entries,
                                 QList<ListedEntry> *listed)
{
    // The order of entries matters: ids, unread and starred in the answer are matched to them by
    // position below.
    QList<SeenEntry> seen;
    seen.reserve(entries.size());
    for (const FeedEntry &entry : entries)
        seen.append(Seen(entry));
    // The marks of a long listing may follow it: the list is drawn first.
    const RecordedFeed recorded =
        store_->record(feed, seen, listed ? EntryStore::Answer::MayFollow : EntryStore::Answer::Now);
    if (!title.isEmpty())
        store_->setFeedTitle(feed, title);
    if (listed) {
        // Remembers which writing these lines belong to, so that the answer to another recording
        // of the same feed is not laid over them.
        listedWriting_ = recorded.writing;
        listed->clear();
        listed->reserve(entries.size());
        // A store that keeps no marks answers nothing: every line as read.
        // Lines whose marks follow are drawn as read until they come.
        for (qsizetype at = 0; at < entries.size(); ++at)
            listed->append({recorded.ids.value(at), entries[at].key,
                            EntryMarks{!recorded.unread.value(at), recorded.starred.value(at)},
                            recorded.answerFollows});
    }
    // When the answer is to follow, the count is not known yet and the old one stays on the watch
    // line until recordingWritten.
    if (!recorded.answerFollows)
        setUnread(feed, recorded.unreadCount);
    return recorded;
}

// A recording written after the listing: the lines listed take their
// numbers, and the marks that were to follow (a line read meanwhile stays
// read); the feed's line its count.
void ReaderModel::recordingWritten(const QString &feed, const RecordedFeed &written)
{
    // Lines are matched by position, which holds only for the very recording that made the
    // listing. A check's recording of the same feed may hold other entries, and then only the
    // unread count below is renewed.
    if (feed == listedFeed_ && written.writing == listedWriting_) {
        bool marksCame = false;
        for (qsizetype line = 0; line < listed_.size() && line < written.ids.size(); ++line) {
            ListedEntry &entry = listed_[line];
            if (!entry.id)
                entry.id = written.ids[line];
            if (entry.awaited) {
                // A line the user read while waiting stays read even if the recording says unread;
                // its star comes from the recording.
                entry.marks = {entry.readMeanwhile || !written.unread.value(line), written.starred.value(line)};
                entry.awaited = false;
                marksCame = true;
            }
        }
        if (marksCame)
            emit listedMarksChanged();
    }
    setUnread(feed, store_->unreadCount(feed));
}

void ReaderModel::applyMark(EntryId id, const QString &feed, const MarkAnswer &answer)
{
    if (!answer.found)
        return;
    if (feed == listedFeed_) {
        // The search goes on after a match, so an entry listed twice changes on both lines.
        for (qsizetype line = 0; line < listed_.size(); ++line) {
            if (listed_[line].id == id) {
                listed_[line].marks = answer.marks;
                emit listedLineChanged(int(line));
            }
        }
    }
    emit entryMarksChanged(id, answer.marks);
    setUnread(feed, answer.unreadCount);
}

void ReaderModel::setUnread(const QString &feed, int count)
{
    // A feed missing from unread_ counts as 0, so 0 to 0 sends nothing, while 3 to 0 removes the
    // entry and redraws the feed's lines.
    if (unread_.value(feed) == count)
        return;
    if (count > 0)
        unread_.insert(feed, count);
    else
        unread_.remove(feed);
    linesChanged(feed);
}

void ReaderModel::linesChanged(const QString &feed)
{
    // A feed on two lines sends two signals, one on no line, as the default feed may be, sends
    // none.
    for (const int line : linesOfFeed_.value(feed))
        emit watchLineChanged(line);
}

} // namespace Tovrel
