#include "core/HttpFetch.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace Tovrel {

namespace {

struct FetchText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Fetch)
};

QNetworkAccessManager &manager()
{
    static QPointer<QNetworkAccessManager> instance;
    if (!instance)
        instance = new QNetworkAccessManager(QCoreApplication::instance());
    return *instance;
}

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

// What went wrong with the connection, in the user's words. Qt's own
// description is the last resort.
QString networkCause(const QNetworkReply &reply)
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError: return FetchText::tr("the server refused the connection");
    case QNetworkReply::RemoteHostClosedError:
        return FetchText::tr("the server closed the connection before its answer was complete");
    case QNetworkReply::HostNotFoundError: return FetchText::tr("the server %1 was not found").arg(reply.url().host());
    case QNetworkReply::TimeoutError: return FetchText::tr("the connection timed out");
    case QNetworkReply::SslHandshakeFailedError: return FetchText::tr("no secure connection could be made");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return FetchText::tr("the network is not available");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError: return FetchText::tr("the proxy server could not be used");
    default: return reply.errorString();
    }
}

// An error status in the user's words; a status this does not know by the
// server's own reason phrase, shown as it stands.
QString statusCause(const QNetworkReply &reply, int status)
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
    default:
        return FetchText::tr("the server answered %1 %2")
            .arg(number, reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
            .trimmed();
    }
}

Error tooLarge(const QString &address)
{
    return fetchError(Error::Kind::TooLarge, address,
                      FetchText::tr("the document is larger than %1 MiB").arg(kMaxBodyBytes / (1024 * 1024)));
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

// How much of a reply Qt's network thread may hold before the reply is read.
// Without a limit that thread reads as fast as the server sends, and a reply
// without end fills memory faster than the cap below can be checked. (Within
// one chunk of a chunked reply, Qt 6.4 reads on for as long as bytes keep
// coming, whatever the limit: a server faster than the program reads can
// still outrun it there.)
constexpr qint64 kReadBufferBytes = 1024 * 1024;

bool isRedirect(int status)
{
    return status >= 300 && status <= 399;
}

// Qt reads a chunk size it cannot parse ("zz", "-10", or one past 63 bits)
// as the last chunk, so such a reply ends at once with nothing in it and no
// error. A server with nothing to send says so with a length of 0.
bool endedOnBrokenChunk(const QNetworkReply &reply, const QByteArray &body)
{
    return body.isEmpty() && reply.rawHeader("Transfer-Encoding").toLower().contains("chunked");
}

} // namespace

FetchedBody HttpGet(const QString &address, const FetchPolicy &policy)
{
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quenlar Tovrel/" TOVREL_VERSION));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    // Compressed replies are checked against the ratio only beyond the cap;
    // the cap itself is enforced below on the decompressed bytes.
    request.setDecompressedSafetyCheckThreshold(kMaxBodyBytes);

    std::unique_ptr<QNetworkReply> reply(manager().get(request));
    // Set before the event loop runs, which is when the request goes out.
    reply->setReadBufferSize(kReadBufferBytes);
    QByteArray body;
    QUrl redirectedTo;
    qint64 expected = -1;
    bool tooLargeReply = false;
    bool timedOut = false;
    bool cancelled = false;
    QEventLoop loop;
    Watching watching(policy.watcher, address, [&] {
        cancelled = true;
        reply->abort();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxBodyBytes) {
            tooLargeReply = true;
            reply->abort();
        } else if (length.isValid()) {
            // A large feed then arrives in one block, which is neither
            // copied as it grows nor held twice meanwhile.
            expected = length.toLongLong();
            body.reserve(expected);
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl &url) { redirectedTo = url; });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Counted before it is taken in: what would pass the cap is never
        // held.
        const qint64 available = reply->bytesAvailable();
        if (body.size() + available > kMaxBodyBytes) {
            tooLargeReply = true;
            reply->abort();
            return;
        }
        // Read straight into the body, not through a buffer of its own.
        const qsizetype before = body.size();
        body.resize(before + available);
        body.resize(before + qMax<qint64>(reply->read(body.data() + before, available), 0));
        watching.progress(body.size(), expected);
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(policy.timeout);
    if (!reply->isFinished())
        loop.exec(policy.watcher ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    if (cancelled)
        throw fetchError(Error::Kind::Cancelled, address, FetchText::tr("cancelled"));
    if (tooLargeReply)
        throw tooLarge(address);
    if (timedOut)
        throw fetchError(Error::Kind::Timeout, address,
                         FetchText::tr("no complete answer within %1 seconds")
                             .arg(std::chrono::duration<double>(policy.timeout).count()));
    // Quitting the application ends every event loop, this one too.
    if (!reply->isFinished())
        throw fetchError(Error::Kind::Cancelled, address, FetchText::tr("the program is closing"));
    // These end on a redirect reply, whose status alone would not say what
    // went wrong.
    if (reply->error() == QNetworkReply::TooManyRedirectsError)
        throw fetchError(Error::Kind::Redirect, address, FetchText::tr("too many redirects"));
    if (reply->error() == QNetworkReply::InsecureRedirectError)
        throw fetchError(Error::Kind::Redirect, address,
                         FetchText::tr("a redirect from https to plain http was refused"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirect that could not be followed leaves its own status behind;
    // the cause is what went wrong with its target.
    if (reply->error() == QNetworkReply::ProtocolUnknownError && isRedirect(status.toInt()))
        throw fetchError(Error::Kind::Redirect, address,
                         FetchText::tr("a redirect to %1 was refused: only http and https addresses are followed")
                             .arg(QString::fromLatin1(reply->rawHeader("Location"))));
    if (reply->error() != QNetworkReply::NoError && isRedirect(status.toInt()) && redirectedTo.isValid())
        throw fetchError(
            Error::Kind::Network, address,
            FetchText::tr("%1, after a redirect to %2").arg(networkCause(*reply), redirectedTo.toString()));
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        throw fetchError(Error::Kind::HttpStatus, address, statusCause(*reply, status.toInt()), status.toInt());
    // Qt reports a compressed reply that is damaged, or that unpacks past the
    // safety threshold, in one way and with no detail.
    if (reply->error() == QNetworkReply::UnknownContentError && reply->hasRawHeader("Content-Encoding"))
        throw fetchError(Error::Kind::Damaged, address,
                         FetchText::tr("the compressed reply is damaged or unpacks to more than %1 MiB")
                             .arg(kMaxBodyBytes / (1024 * 1024)));
    if (reply->error() != QNetworkReply::NoError)
        throw fetchError(Error::Kind::Network, address, networkCause(*reply));
    body += reply->readAll();
    if (body.size() > kMaxBodyBytes)
        throw tooLarge(address);
    if (endedOnBrokenChunk(*reply, body))
        throw fetchError(Error::Kind::Damaged, address, FetchText::tr("the reply was damaged"));
    return {body, charsetOf(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray())};
}

} // namespace Tovrel
