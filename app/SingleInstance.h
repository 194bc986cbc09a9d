#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QPointer>
#include <QString>
#include <chrono>

class QDeadlineTimer;
class QWidget;

namespace Tovrel {

// Where the copies of the program that share one watch list meet: a lock
// file and a local socket in the user's runtime folder, named from the
// watch list's identity. Both are empty when there is no runtime folder.
struct MeetingPlace {
    QString lockFile;
    QString server;
};

// The watch list's identity: the canonical path of the file, symlinks
// resolved; for a file that does not exist (yet), its folder's canonical
// path followed by its name.
QString WatchListIdentity(const QString &path);
MeetingPlace MeetingPlaceFor(const QString &watchListPath);

// How long a second copy waits for the first to answer. The first answers
// from its event loop, which only its own start-up (creating the browser
// engine) keeps from running for more than a moment: fetches and message
// boxes wait in loops that answer.
inline constexpr std::chrono::milliseconds kFirstCopyAnswerTime = std::chrono::seconds(20);

// One copy of the program per watch list: two copies rewriting the same
// "list.xml" would each drop the other's additions. The copies of the
// watch list in the working folder, however its path is reached, share a
// lock and a channel on which a later copy asks the first to come to the
// front. Nothing is written beside the watch list; a clean exit removes
// both.
class SingleInstance {
public:
    SingleInstance();
    // Closes the channel, then releases the lock.
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the lock and opens the channel: true, this copy is the first.
    // A lock left by a copy that crashed or was killed is taken over.
    // Otherwise asks the copy that holds the lock to bring its window to the
    // front and returns false once it has answered. Errors: File when the
    // lock or the channel cannot be made; Timeout when the copy holding the
    // lock does not answer within answerTime.
    bool claim(std::chrono::milliseconds answerTime = kFirstCopyAnswerTime);

    // The window that comes to the front when a later copy asks. Requests
    // that arrive before there is one are answered all the same: the window
    // is about to open.
    void setWindow(QWidget *window);

private:
    bool askToComeForward(const QDeadlineTimer &deadline);
    bool takeLock(std::chrono::milliseconds wait);
    void openChannel();
    void answerRequests();
    void comeForward();

    QString identity_;
    MeetingPlace place_;
    QLockFile lock_;
    QLocalServer server_;
    QPointer<QWidget> window_;
};

// Shows the window as it was before it was minimized, raises it and gives
// it the focus.
void BringToFront(QWidget &window);

} // namespace Tovrel
