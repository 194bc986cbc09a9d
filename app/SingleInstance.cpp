#include "app/SingleInstance.h"

#include "core/Error.h"
#include "core/FileError.h"
#include "watchlist/WatchList.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace Tovrel {

namespace {

struct SingleInstanceText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::SingleInstance)
};

// The one request a later copy makes, and the first copy's answer.
const QByteArray kComeForward = QByteArrayLiteral("come forward\n");
const QByteArray kDone = QByteArrayLiteral("done\n");

// How long a later copy waits before it tries again, while the first copy
// has its lock but not yet its channel, or is just ending.
constexpr std::chrono::milliseconds kRetryWait(100);

int MillisecondsLeft(const QDeadlineTimer &deadline)
{
    return int(std::min<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max()));
}

} // namespace

QString WatchListIdentity(const QString &path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    return QDir(file.absolutePath()).canonicalPath() + u'/' + file.fileName();
}

MeetingPlace MeetingPlaceFor(const QString &watchListPath)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    // A name of fixed length: a local socket's path has room for little more
    // than a hundred bytes.
    const QByteArray digest =
        QCryptographicHash::hash(WatchListIdentity(watchListPath).toUtf8(), QCryptographicHash::Sha256);
    const QString name = folder + u"/quenlar-tovrel-" + QString::fromLatin1(digest.toHex().left(32));
    return {name + u".lock", name + u".socket"};
}

SingleInstance::SingleInstance()
    : identity_(WatchListIdentity(kWatchListFile)), place_(MeetingPlaceFor(kWatchListFile)), lock_(place_.lockFile)
{
    // A lock is stale only when the copy that made it has gone, however
    // long that copy has been running.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    server_.close();
    lock_.unlock();
}

bool SingleInstance::claim(std::chrono::milliseconds answerTime)
{
    if (place_.lockFile.isEmpty())
        throw Error(Error::Kind::File,
                    SingleInstanceText::tr("There is no runtime folder for the lock that keeps a second copy of the "
                                           "program off the watch list"),
                    QStringLiteral("XDG_RUNTIME_DIR"));
    const QDeadlineTimer deadline(answerTime);
    for (std::chrono::milliseconds wait(0);; wait = kRetryWait) {
        if (takeLock(wait))
            return true;
        if (askToComeForward(deadline))
            return false;
        if (deadline.hasExpired())
            break;
    }
    // A lock file that still names no copy was left by one killed while it
    // was making the file: nothing else would ever remove it.
    qint64 pid = 0;
    QString host, application;
    if (!lock_.getLockInfo(&pid, &host, &application) && lock_.removeStaleLockFile()
        && takeLock(std::chrono::milliseconds(0)))
        return true;
    throw Error(Error::Kind::Timeout,
                SingleInstanceText::tr("Another copy of the program has this watch list open but does not answer"),
                identity_);
}

void SingleInstance::setWindow(QWidget *window)
{
    window_ = window;
}

bool SingleInstance::takeLock(std::chrono::milliseconds wait)
{
    if (lock_.tryLock(wait)) {
        openChannel();
        return true;
    }
    if (lock_.error() != QLockFile::LockFailedError)
        throw FileError(place_.lockFile,
                        SingleInstanceText::tr("cannot create the lock that keeps a second copy of "
                                               "the program off the watch list"));
    return false;
}

void SingleInstance::openChannel()
{
    // The lock is this copy's: a socket file in the way is one that a copy
    // which crashed or was killed left behind.
    QLocalServer::removeServer(place_.server);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(place_.server)) {
        const Error error = FileError(place_.server, server_.errorString());
        lock_.unlock();
        throw error;
    }
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { answerRequests(); });
}

bool SingleInstance::askToComeForward(const QDeadlineTimer &deadline)
{
    QLocalSocket socket;
    socket.connectToServer(place_.server);
    if (!socket.waitForConnected(MillisecondsLeft(deadline)))
        return false;
    socket.write(kComeForward);
    socket.flush();
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(MillisecondsLeft(deadline)))
        answer += socket.readAll();
    return answer == kDone;
}

void SingleInstance::answerRequests()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                // Only the same user can connect, but what is longer than
                // the request is not one.
                if (socket->bytesAvailable() >= kComeForward.size()) {
                    socket->abort();
                    socket->deleteLater();
                }
                return;
            }
            if (socket->readLine() == kComeForward) {
                comeForward();
                socket->write(kDone);
            }
            socket->disconnectFromServer(); // once the answer is written
        });
    }
}

void SingleInstance::comeForward()
{
    if (window_)
        BringToFront(*window_);
    // A message box open over the window holds the input, so it comes last,
    // on top; at start-up one can be open before the window is.
    if (QWidget *box = QApplication::activeModalWidget())
        BringToFront(*box);
}

void BringToFront(QWidget &window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace Tovrel
