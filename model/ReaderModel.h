#pragma once

#include "core/Error.h"
#include "core/HttpFetch.h"
#include "feed/FeedEntries.h"
#include "model/WatchLineStatus.h"
#include "notifications/NewEntriesNotice.h"
#include "watchlist/WatchEntries.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

namespace Tovrel {

class EntryStore;
class WatchCheck;
struct FeedCheck;
struct WatchedFeed;

// What the reader's state is made with: the window takes it from its
// settings.
struct ReaderOptions {
    QString FeedServiceHost;
    // How the check fetches; the window's own wait takes no part in it.
    FetchPolicy fetchPolicy;
    // Between the checks of every watched user; zero: only when asked.
    std::chrono::milliseconds checkInterval{0};
    // The read state's database (an empty path is one that could not be
    // found, which the user is told); none: no read state is kept at all.
    std::optional<QString> entryStorePath;
};

// The reader's state beside the window: which entries of which feeds are
// read (the store), the check of every watched user and when it runs, each
// user's check status, and the entry list's marks. The window gives it the
// watch list's entries and what it lists, asks it what each line shows, and
// applies what it signals; nothing here touches a widget or opens a box.
class ReaderModel : public QObject {
    Q_OBJECT

public:
    explicit ReaderModel(ReaderOptions options, QObject *parent = nullptr);
    ~ReaderModel() override;

    // The watch list as the watch view shows it, one entry a line; given
    // again after every change to the list.
    void setWatchEntries(const QList<WatchEntry> &entries);
    // The feed of a watch line; empty for a line that is no user's.
    QString feedOfLine(int line) const;
    // The first line of a feed; -1 when no line is its.
    int lineOfFeed(const QString &feed) const;
    WatchLineStatus lineStatus(int line) const;

    // Records what the entry list now shows: the feed and its entries, in
    // line order. Each line's mark: unread or not.
    QList<bool> recordListing(const QString &feed, const QList<FeedEntry> &entries);
    const QString &listedFeed() const { return listedFeed_; }
    // Whether each line of the entry list is unread.
    const QList<bool> &listedUnread() const { return listedUnread_; }
    // The entry on a line of the entry list has been shown: it is read.
    void markListedEntryRead(int line);
    // Every entry of the feed is read.
    void markFeedRead(const QString &feed);

    bool checking() const;
    // The first check, once the window is on screen, and a check every
    // interval after; once only.
    void beginChecking();
    // Checks every watched user now, unless a check runs.
    void checkEveryUser();
    // The program is closing: the check ends, and no more starts.
    void stop();

    // What the store met that the user is to be told, once a run: the
    // window asks after each of its handlers.
    std::optional<Error> takeProblemToTell();

signals:
    void watchLineChanged(int line);
    // The marks of one line of the entry list, or of all of them.
    void listedLineChanged(int line);
    void listedMarksChanged();
    void checkingChanged(bool running);
    // A check found new entries: one notice for them all, and the feed to
    // open when the user activates it.
    void newEntriesFound(const Tovrel::Notice &notice, const QString &feed);

private:
    struct FeedStatus {
        bool checking = false;
        QString failure;
    };

    void feedStarted(const WatchedFeed &feed);
    void feedChecked(const FeedCheck &check);
    void checkFinished();
    // The one recording path of the listing and the check.
    struct Recorded {
        bool firstTime = false;
        QStringList newTitles;
    };
    Recorded record(const QString &feed, const QList<FeedEntry> &entries, QList<bool> *unread = nullptr);
    void setUnread(const QString &feed, int count);
    void linesChanged(const QString &feed);

    ReaderOptions options_;
    std::unique_ptr<EntryStore> store_;
    bool problemTold_ = false;
    std::unique_ptr<WatchCheck> check_;
    bool checkingBegun_ = false;
    QTimer checkTimer_;

    QList<QString> lineFeeds_; // by line; empty for a line that is no user's
    QList<QString> lineNames_;
    QHash<QString, QList<int>> linesOfFeed_;
    QHash<QString, int> unread_; // feeds with unread entries
    QHash<QString, FeedStatus> status_;

    QString listedFeed_;
    QStringList listedKeys_;
    QList<bool> listedUnread_;

    QList<NewEntries> posted_; // by the check under way
    QString firstPosted_;
};

} // namespace Tovrel
