#pragma once

#include "core/Error.h"
#include "core/HttpFetch.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace Tovrel {

class EntryStore;

struct WatchedUser {
    QString name;
    QString number;
};

// What the check of one user came to.
struct UserCheck {
    WatchedUser user;
    QString feed;                 // the address of the user's feed
    std::optional<Error> failure; // why the user could not be checked
    bool firstTime = false;       // the feed's first check ever: its entries only set the marks
    QStringList newTitles;        // entries first seen by this check, in the feed's order
    int unreadCount = 0;          // the feed's unread entries once recorded
};

// Checks the feeds of watched users in the background, a few at a time:
// each feed is fetched and parsed with the limits of any document, into a
// document of its own, and its entries are recorded in the store, new ones
// unread. Nothing of the window's is touched and nothing waits: every step
// runs in the event loop, and what the check finds is reported through the
// callbacks.
class WatchCheck {
public:
    // Feeds fetched at once; the rest wait their turn.
    static constexpr int kAtOnce = 4;

    WatchCheck(const QString &FeedServiceHost, const FetchPolicy &policy, EntryStore &store);
    ~WatchCheck();
    WatchCheck(const WatchCheck &) = delete;
    WatchCheck &operator=(const WatchCheck &) = delete;

    bool running() const { return running_; }
    // Checks every user given once; does nothing while a check runs.
    void start(const QList<WatchedUser> &users);
    // Ends a running check at once: the users not checked yet stay so, and
    // onFinished is not called.
    void stop();

    std::function<void(const WatchedUser &)> onUserStarted;
    std::function<void(const UserCheck &)> onUserChecked;
    std::function<void(const QList<UserCheck> &)> onFinished;

private:
    struct Pending;

    // Lets the requests that ended go, starts those waiting, and ends the
    // check once no user is left.
    void goOn();
    void ended(Pending &pending, const std::optional<Error> &failure);
    UserCheck checked(const Pending &pending, const std::optional<Error> &failure);

    QString feedServiceHost_;
    FetchPolicy policy_;
    EntryStore &store_;
    bool running_ = false;
    QList<WatchedUser> waiting_;
    std::vector<std::unique_ptr<Pending>> underWay_;
    QList<UserCheck> checks_;
    // goOn runs from the event loop, never within a request's own call.
    QTimer goOn_;
};

} // namespace Tovrel
