#include "core/HttpFetch.h"

#include "core/Error.h"
#include "core/Inflater.h"
#include "core/ReplyReader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

namespace Tovrel {

namespace {

struct FetchText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Fetch)
};

// How much of a reply the socket takes in before the program reads it: the
// rest waits with the sender, so that a reply sent faster than it is read
// costs no more memory than this.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
constexpr int kMaxRedirects = 10;

QByteArray charsetOf(const QByteArray &contentType)
{
    static const QRegularExpression charset(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9._:-]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = charset.match(QString::fromLatin1(contentType));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

Error fetchError(Error::Kind kind, const QString &address, const QString &cause, int status = 0)
{
    return Error(kind, FetchText::tr("Cannot load %1: %2").arg(address, cause),
                 Error::Details{address, cause, status, 0, 0});
}

// A gzip or deflate body that does not unpack, or unpacks past the cap.
Error compressionDamaged(const QString &address)
{
    return fetchError(Error::Kind::Damaged, address,
                      FetchText::tr("the compressed reply is damaged or unpacks to more than %1 MiB")
                          .arg(kMaxBodyBytes / (1024 * 1024)));
}

// What went wrong with the connection, in the user's words. Qt's own
// description is the last resort.
QString socketCause(const QAbstractSocket &socket, const QUrl &url)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError: return FetchText::tr("the server refused the connection");
    case QAbstractSocket::HostNotFoundError: return FetchText::tr("the server %1 was not found").arg(url.host());
    case QAbstractSocket::SocketTimeoutError: return FetchText::tr("the connection timed out");
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return FetchText::tr("no secure connection could be made");
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError: return FetchText::tr("the network is not available");
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError: return FetchText::tr("the proxy server could not be used");
    default: return socket.errorString();
    }
}

// An error status in the user's words; a status this does not know by the
// server's own reason phrase, shown as it stands.
QString statusCause(int status, const QString &reason)
{
    const QString number = QString::number(status);
    switch (status) {
    case 400: return FetchText::tr("the server answered %1: it did not understand the request").arg(number);
    case 401:
    case 403: return FetchText::tr("the server answered %1: access is denied").arg(number);
    case 404:
    case 410: return FetchText::tr("the server answered %1: there is no such page").arg(number);
    case 429: return FetchText::tr("the server answered %1: too many requests, try again later").arg(number);
    case 500: return FetchText::tr("the server answered %1: the server failed").arg(number);
    case 502:
    case 504: return FetchText::tr("the server answered %1: a server behind it did not answer").arg(number);
    case 503: return FetchText::tr("the server answered %1: the server is not available now").arg(number);
    default: return FetchText::tr("the server answered %1 %2").arg(number, reason).trimmed();
    }
}

bool isWebAddress(const QUrl &url)
{
    return (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) && !url.host().isEmpty();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray requestFor(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray host = url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1();
    return "GET " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nUser-Agent: Quenlar Tovrel/" TOVREL_VERSION "\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate\r\n"
          "Connection: close\r\n\r\n";
}

// Tells the watcher that the fetch has ended, however it ends.
class Watching {
public:
    Watching(FetchWatcher *watcher, const QString &address, const std::function<void()> &cancel) : watcher_(watcher)
    {
        if (watcher_)
            watcher_->fetchStarted(address, cancel);
    }
    ~Watching()
    {
        if (watcher_)
            watcher_->fetchEnded();
    }
    Watching(const Watching &) = delete;
    Watching &operator=(const Watching &) = delete;

    void progress(qint64 received, qint64 total)
    {
        if (watcher_)
            watcher_->fetchProgress(received, total);
    }

private:
    FetchWatcher *watcher_;
};

// One fetch, redirects and all. Each request has a connection of its own,
// closed with its reply; the reply is read as it arrives, and what it may
// grow to is checked before it is taken in.
class Fetch {
public:
    Fetch(const QString &address, const FetchPolicy &policy)
        : address_(address), policy_(policy), watching_(policy.watcher, address, [this] { cancel(); })
    {
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, &loop_, [this] {
            timedOut_ = true;
            stop();
        });
    }

    FetchedBody run();

private:
    // Sends the request for url and reads the reply, until it is complete
    // or the fetch fails.
    void exchange(const QUrl &url);
    void readAvailable();
    void takeHead();
    void takeBody(const QByteArray &bytes);
    void connectionEnded();
    void settle(ReplyReader::Outcome outcome);
    void failWith(Error error);
    void cancel();
    // Ends the exchange under way: its connection and the wait.
    void stop();
    // The error the fetch ended with, if it did.
    void throwIfFailed();
    // The cause of a connection's failure, with the address it was
    // redirected to when it was.
    QString networkCause(const QString &cause) const;

    QString address_;
    FetchPolicy policy_;
    QEventLoop loop_;
    QTimer deadline_;
    Watching watching_;
    std::unique_ptr<QTcpSocket> socket_;
    std::unique_ptr<ReplyReader> reader_;
    std::unique_ptr<Inflater> inflater_;
    QByteArray body_;
    qint64 received_ = 0;
    QUrl redirectedTo_;
    bool exchangeDone_ = false;
    bool cancelled_ = false;
    bool timedOut_ = false;
    std::optional<Error> failure_;
};

FetchedBody Fetch::run()
{
    QUrl url(address_);
    if (!isWebAddress(url))
        throw fetchError(Error::Kind::Network, address_, FetchText::tr("not a web address"));
    deadline_.start(policy_.timeout);
    for (int redirects = 0;; ++redirects) {
        exchange(url);
        throwIfFailed();
        const int status = reader_->status();
        const QByteArray location = reader_->header("Location");
        if (isRedirect(status) && !location.isEmpty()) {
            if (redirects == kMaxRedirects)
                throw fetchError(Error::Kind::Redirect, address_, FetchText::tr("too many redirects"));
            const QUrl next = url.resolved(QUrl::fromEncoded(location));
            if (!isWebAddress(next))
                throw fetchError(
                    Error::Kind::Redirect, address_,
                    FetchText::tr("a redirect to %1 was refused: only http and https addresses are followed")
                        .arg(QString::fromLatin1(location)));
            if (url.scheme() == QLatin1String("https") && next.scheme() == QLatin1String("http"))
                throw fetchError(Error::Kind::Redirect, address_,
                                 FetchText::tr("a redirect from https to plain http was refused"));
            url = redirectedTo_ = next;
            continue;
        }
        if (status < 200 || status > 299)
            throw fetchError(Error::Kind::HttpStatus, address_, statusCause(status, reader_->reason()), status);
        if (inflater_ && !inflater_->ended())
            failWith(compressionDamaged(address_));
        throwIfFailed();
        return {body_, charsetOf(reader_->header("Content-Type"))};
    }
}

void Fetch::exchange(const QUrl &url)
{
    const bool secure = url.scheme() == QLatin1String("https");
    socket_ = secure ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    reader_ = std::make_unique<ReplyReader>(kMaxBodyBytes);
    inflater_.reset();
    body_.clear();
    received_ = 0;
    exchangeDone_ = false;
    if (cancelled_)
        return;

    QTcpSocket *socket = socket_.get();
    socket->setReadBufferSize(kReadBufferBytes);
    const QByteArray request = requestFor(url);
    const auto send = [socket, request] { socket->write(request); };
    if (secure)
        QObject::connect(static_cast<QSslSocket *>(socket), &QSslSocket::encrypted, &loop_, send);
    else
        QObject::connect(socket, &QTcpSocket::connected, &loop_, send);
    QObject::connect(socket, &QTcpSocket::readyRead, &loop_, [this] { readAvailable(); });
    QObject::connect(socket, &QTcpSocket::disconnected, &loop_, [this] { connectionEnded(); });
    QObject::connect(
        socket, &QTcpSocket::errorOccurred, &loop_, [this, socket, url](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                connectionEnded();
            else
                failWith(fetchError(Error::Kind::Network, address_, networkCause(socketCause(*socket, url))));
        });
    if (secure)
        static_cast<QSslSocket *>(socket)->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    else
        socket->connectToHost(url.host(), quint16(url.port(80)));
    if (!exchangeDone_)
        loop_.exec(policy_.watcher ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // Quitting the application ends every event loop, this one too.
    if (!exchangeDone_)
        failWith(fetchError(Error::Kind::Cancelled, address_, FetchText::tr("the program is closing")));
    stop();
}

void Fetch::readAvailable()
{
    while (!exchangeDone_ && socket_->bytesAvailable() > 0) {
        const QByteArray bytes = socket_->read(64 * 1024);
        QByteArray raw; // the body's bytes among them, in their content coding
        const bool headBefore = reader_->headRead();
        const ReplyReader::Outcome outcome = reader_->read(bytes, raw);
        if (outcome != ReplyReader::Outcome::Reading && outcome != ReplyReader::Outcome::Complete) {
            settle(outcome);
            return;
        }
        if (!headBefore && reader_->headRead())
            takeHead();
        if (!raw.isEmpty() && !exchangeDone_)
            takeBody(raw);
        if (!exchangeDone_)
            settle(outcome);
    }
}

// A redirect or an error status ends the exchange with its head: its body
// is not wanted.
void Fetch::takeHead()
{
    const int status = reader_->status();
    if (status < 200 || status > 299) {
        stop();
        return;
    }
    const QByteArray coding = reader_->header("Content-Encoding").trimmed().toLower();
    if (coding == "gzip" || coding == "x-gzip" || coding == "deflate")
        inflater_ = std::make_unique<Inflater>(kMaxBodyBytes);
    else if (!coding.isEmpty() && coding != "identity")
        failWith(fetchError(Error::Kind::Damaged, address_,
                            FetchText::tr("the reply was damaged: its content coding %1 is not one the program reads")
                                .arg(QString::fromLatin1(coding))));
    else if (reader_->length() > 0)
        body_.reserve(reader_->length()); // arrives in one block, neither copied as it grows nor held twice
}

void Fetch::takeBody(const QByteArray &bytes)
{
    received_ += bytes.size();
    if (!inflater_)
        body_ += bytes;
    else if (!inflater_->inflate(bytes, body_))
        failWith(compressionDamaged(address_));
    watching_.progress(received_, reader_->length());
}

void Fetch::connectionEnded()
{
    if (!exchangeDone_)
        settle(reader_->end());
}

void Fetch::settle(ReplyReader::Outcome outcome)
{
    switch (outcome) {
    case ReplyReader::Outcome::Reading: return;
    case ReplyReader::Outcome::Complete: stop(); return;
    case ReplyReader::Outcome::TooLarge:
        failWith(fetchError(Error::Kind::TooLarge, address_,
                            FetchText::tr("the document is larger than %1 MiB").arg(kMaxBodyBytes / (1024 * 1024))));
        return;
    case ReplyReader::Outcome::Damaged:
        failWith(fetchError(Error::Kind::Damaged, address_,
                            FetchText::tr("the reply was damaged: %1").arg(reader_->failure())));
        return;
    case ReplyReader::Outcome::Truncated:
        failWith(fetchError(Error::Kind::Network, address_, networkCause(reader_->failure())));
        return;
    }
}

void Fetch::failWith(Error error)
{
    if (!failure_)
        failure_ = std::move(error);
    stop();
}

void Fetch::cancel()
{
    cancelled_ = true;
    stop();
}

void Fetch::stop()
{
    exchangeDone_ = true;
    if (socket_) {
        QObject::disconnect(socket_.get(), nullptr, &loop_, nullptr);
        socket_->abort();
    }
    loop_.quit();
}

void Fetch::throwIfFailed()
{
    if (cancelled_)
        throw fetchError(Error::Kind::Cancelled, address_, FetchText::tr("cancelled"));
    if (failure_)
        throw *failure_;
    if (timedOut_)
        throw fetchError(Error::Kind::Timeout, address_,
                         FetchText::tr("no complete answer within %1 seconds")
                             .arg(std::chrono::duration<double>(policy_.timeout).count()));
}

QString Fetch::networkCause(const QString &cause) const
{
    return redirectedTo_.isValid() ? FetchText::tr("%1, after a redirect to %2").arg(cause, redirectedTo_.toString())
                                   : cause;
}

} // namespace

FetchedBody HttpGet(const QString &address, const FetchPolicy &policy)
{
    return Fetch(address, policy).run();
}

} // namespace Tovrel
