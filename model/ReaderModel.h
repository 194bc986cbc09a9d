#pragma once

#include "core/Error.h"
#include "core/HttpFetch.h"
#include "feed/FeedEntries.h"
#include "model/CheckSchedule.h"
#include "model/WatchLineStatus.h"
#include "notifications/NewEntriesNotice.h"
#include "store/EntryTypes.h"
#include "store/StoreLimits.h"
#include "watchlist/WatchEntries.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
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
    // The publisher's feed, listed at start-up: always kept, as the watched
    // users' are.
    QString defaultFeed;
    // How the check fetches; the window's own wait takes no part in it.
    FetchPolicy fetchPolicy;
    // Between the checks of every watched user; zero: only when asked.
    std::chrono::milliseconds checkInterval{0};
    // The read state's database (an empty path is one that could not be
    // found, which the user is told); none: no read state is kept at all.
    std::optional<QString> entryStorePath;
    StoreLimits storeLimits{};
    // Whether checking begins with a check of every watched user.
    bool checkAtStart = true;
};

// The reader's state beside the window: which entries of which feeds are
// read or starred (the store, and its archive of every entry), the check of
// every watched user and when it runs, each user's check status, and the
// marks of the entries the entry list shows. The window gives it the watch
// list's entries and what it lists, asks it what each line shows, and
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

    // Records what the entry list now shows: the feed, its title and its
    // entries, in line order.
    void recordListing(const QString &feed, const QString &title, const QList<FeedEntry> &entries);
    // The entry list's lines are about to be replaced: what is kept of them
    // goes first.
    void clearListing();
    const QString &listedFeed() const { return listedFeed_; }
    int listedCount() const { return int(listed_.size()); }
    // The marks of a line of the entry list.
    EntryMarks listedMarks(int line) const;
    // Whether every line's marks are known: those of a long listing follow
    // it a moment later (listedMarksChanged).
    bool listedMarksKnown() const;
    // The entry of a line of the entry list, for the archive; 0 when the
    // store has not numbered it.
    EntryId listedId(int line) const;
    // The entry on a line of the entry list has been shown: it is read.
    void markListedEntryRead(int line);
    void markListedEntryUnread(int line);
    void toggleListedEntryStar(int line);
    // The first unread line after line; -1 when none is.
    int nextUnreadListedLine(int line) const;
    // Every entry of the feed is read.
    void markFeedRead(const QString &feed);

    // The archive: every entry ever seen, searchable, readable without the
    // network. Marks made here reach the entry list and the watch lines.
    ArchivePage archivePage(const ArchiveQuery &query, EntryId before = 0) const;
    std::optional<ArchivedEntry> archivedEntry(EntryId id) const;
    void markEntryRead(EntryId id);
    void markEntryUnread(EntryId id);
    void setEntryStarred(EntryId id, bool starred);
    // The watched users' feeds by name, in the order of the watch list, each
    // once.
    QList<std::pair<QString, QString>> watchedFeeds() const;

    bool checking() const;
    // Once the window is on screen: the first check, when the options ask
    // for one, and a check every interval after; once only.
    void beginChecking();
    // The checks come every interval from now on (zero: only when asked),
    // the first an interval from now, once checking has begun.
    void setCheckInterval(std::chrono::milliseconds interval);
    // What the checks to come are timed by; zero while none is.
    std::chrono::milliseconds checkInterval() const;
    // The check's fetches from now on go through proxy.
    void setProxy(const ProxySetting &proxy);
    // Checks every watched user now, unless a check runs, but those whose
    // checks wait after a failure (CheckSchedule).
    void checkEveryUser();
    // Checks the user of one watch line now, unless a check runs, whatever
    // the user's checks wait for.
    void checkLine(int line);
    // The program is closing: the check ends, and no more starts.
    void stop();

    // What the store met that the user is to be told: the window asks
    // after each of its handlers. A store that could not be kept is told
    // once a run.
    std::optional<Error> takeProblemToTell();

signals:
    void watchLineChanged(int line);
    // The marks of one line of the entry list, or of all of them.
    void listedLineChanged(int line);
    void listedMarksChanged();
    // An entry's marks changed, wherever it is shown.
    void entryMarksChanged(Tovrel::EntryId id, Tovrel::EntryMarks marks);
    void checkingChanged(bool running);
    // A check found new entries: one notice for them all, which names the
    // feeds to open.
    void newEntriesFound(const Tovrel::Notice &notice);
    // Every entry of the feed has been marked read at once (markFeedRead):
    // the entries listed have each said so, the others only here.
    void feedMarkedRead(const QString &feed);

private:
    struct FeedStatus {
        bool checking = false;
        QString failure;
    };
    struct ListedEntry {
        EntryId id = 0;
        QString key;
        EntryMarks marks;
        bool awaited = false;       // its marks follow the listing (drawn as read meanwhile)
        bool readMeanwhile = false; // shown while they were awaited
    };

    // Checks the feeds given, each under its name, unless a check runs:
    // those the schedule holds due when every feed is asked for (asker),
    // all of them when the user asked for these alone (none).
    void checkFeeds(const QList<std::pair<QString, QString>> &named, std::optional<CheckSchedule::Asker> asker);
    void feedStarted(const WatchedFeed &feed);
    void feedChecked(const FeedCheck &check);
    void checkFinished();
    // Times the checks to come as the options say, from now.
    void scheduleChecks();
    // The one recording path of the listing and the check.
    RecordedFeed record(const QString &feed, const QString &title, const QList<FeedEntry> &entries,
                        QList<ListedEntry> *listed = nullptr);
    void recordingWritten(const QString &feed, const RecordedFeed &written);
    // Applies what a mark of an entry answered: its marks where it is
    // listed, its feed's count.
    void applyMark(EntryId id, const QString &feed, const MarkAnswer &answer);
    void setUnread(const QString &feed, int count);
    void linesChanged(const QString &feed);

    ReaderOptions options_;
    std::unique_ptr<EntryStore> store_;
    bool unavailableTold_ = false;
    std::unique_ptr<WatchCheck> check_;
    bool checkingBegun_ = false;
    bool stopped_ = false;
    QTimer checkTimer_;

    QList<QString> lineFeeds_; // by line; empty for a line that is no user's
    // The feeds of the lines that follow a blog by address, read in
    // whichever format they are written.
    QSet<QString> addressFeeds_;
    CheckSchedule schedule_;
    QDateTime checkBegan_; // of the check under way, or the last
    QList<QString> lineNames_;
    QHash<QString, QList<int>> linesOfFeed_;
    QHash<QString, int> unread_; // feeds with unread entries
    QHash<QString, FeedStatus> status_;

    QString listedFeed_;
    QList<ListedEntry> listed_;
    quint64 listedWriting_ = 0; // the store's number of the listing's recording, while it writes it

    QList<NewEntries> posted_; // by the check under way, as the feeds come
};

} // namespace Tovrel
