/*
 * Decides which feeds a check leaves out, from what the earlier checks of each came to. An outcome
 * becomes the end of a wait or of a time to live, both counted from the moment the check began,
 * and due compares them with the present. A feed absent from feeds_ is due whoever asks.
 */
#include "model/CheckSchedule.h"

#include <algorithm>

namespace Tovrel {

namespace {

using std::chrono::milliseconds;

QDateTime After(const QDateTime &time, milliseconds wait)
{
    return time.addMSecs(wait.count());
}

} // namespace

CheckSchedule::CheckSchedule(milliseconds interval) : interval_(interval)
{
}

bool CheckSchedule::due(const QString &feed, const QDateTime &now, Asker asker) const
{
    const auto found = feeds_.constFind(feed);
    if (found == feeds_.constEnd())
        return true;
    // The timer fires within a twentieth of its interval of its time, as
    // Qt's timers do: a wait counted from the check before, one interval
    // long or a multiple, is over by the check meant to end it.
    const milliseconds early = asker == Asker::Timer ? interval_ / 20 : milliseconds(0);
    // With an interval of 60 minutes early is 3, so a wait from 12:00 to 13:00 no longer holds
    // back a timer check at 12:57. A time the server gave gets no such allowance.
    if (found->waitsUntil.isValid() && After(now, found->serverSaid ? milliseconds(0) : early) < found->waitsUntil)
        return false;
    return asker == Asker::User || !found->goodUntil.isValid() || After(now, early) >= found->goodUntil;
}

void CheckSchedule::read(const QString &feed, const QDateTime &began, std::optional<std::chrono::minutes> timeToLive)
{
    fetched(feed, began, timeToLive);
}

void CheckSchedule::unchanged(const QString &feed, const QDateTime &began)
{
    fetched(feed, began, feeds_.value(feed).timeToLive);
}

void CheckSchedule::fetched(const QString &feed, const QDateTime &began, std::optional<std::chrono::minutes> timeToLive)
{
    // Without a time to live nothing is left to remember: the count of failures and the wait go
    // with the entry.
    if (!timeToLive) {
        feeds_.remove(feed);
        return;
    }
    feeds_[feed] =
        Feed{0, {}, false, timeToLive, After(began, std::min<milliseconds>(*timeToLive, kLongestTimeToLive))};
}

void CheckSchedule::failed(const QString &feed, const QDateTime &began, const Error &failure)
{
    if (failure.kind() == Error::Kind::Parse || failure.kind() == Error::Kind::Content) {
        endWait(feed);
        return;
    }
    const QDateTime &retryAfter = failure.details().retryAfter;
    Feed &failing = feeds_[feed];
    ++failing.failures;
    failing.serverSaid = retryAfter.isValid();
    if (failing.serverSaid) {
        // A time gone by asks for no wait.
        failing.waitsUntil = retryAfter > began ? std::min(retryAfter, After(began, kLongestWait)) : QDateTime();
        return;
    }
    milliseconds wait = interval_ > milliseconds(0) ? interval_ : milliseconds(kFirstWaitWithoutInterval);
    // An interval of 30 minutes gives waits of 30, 60, 120 and 240 minutes, then 360, as 480 is
    // cut to kLongestWait. Stopping at that limit also keeps a long row of failures from
    // overflowing wait.
    for (int doubled = 1; doubled < failing.failures && wait < kLongestWait; ++doubled)
        wait *= 2;
    failing.waitsUntil = After(began, std::min<milliseconds>(wait, kLongestWait));
}

void CheckSchedule::listed(const QString &feed)
{
    endWait(feed);
}

void CheckSchedule::endWait(const QString &feed)
{
    const auto found = feeds_.find(feed);
    if (found == feeds_.end())
        return;
    found->failures = 0;
    found->waitsUntil = {};
    // An entry with a time to live stays, as its goodUntil still holds back the timer's checks.
    if (!found->timeToLive)
        feeds_.erase(found);
}

QDateTime CheckSchedule::waitsUntil(const QString &feed) const
{
    return feeds_.value(feed).waitsUntil;
}

} // namespace Tovrel
