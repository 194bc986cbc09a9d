#include "xml/HttpFetch.h"

#include "xml/Error.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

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

class WaitCursor {
public:
    WaitCursor() : shown_(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (shown_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool shown_;
};

} // namespace

FetchedBody HttpGet(const QString &address, std::chrono::milliseconds timeout)
{
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quenlar Tovrel/" TOVREL_VERSION));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    // Compressed replies are checked against the ratio only beyond the cap;
    // the cap itself is enforced below on the decompressed bytes.
    request.setDecompressedSafetyCheckThreshold(kMaxBodyBytes);

    WaitCursor waitCursor;
    std::unique_ptr<QNetworkReply> reply(manager().get(request));
    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxBodyBytes) {
            tooLarge = true;
            reply->abort();
        } else if (length.isValid()) {
            // A large feed then arrives in one block, which is neither
            // copied as it grows nor held twice meanwhile.
            body.reserve(length.toLongLong());
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Read straight into the body, not through a buffer of its own.
        const qsizetype before = body.size();
        body.resize(before + reply->bytesAvailable());
        body.resize(before + qMax<qint64>(reply->read(body.data() + before, body.size() - before), 0));
        if (body.size() > kMaxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeout);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    if (tooLarge)
        throw Error(QStringLiteral("Cannot load %1: the document is larger than %2 MiB")
                        .arg(address)
                        .arg(kMaxBodyBytes / (1024 * 1024)));
    if (timedOut)
        throw Error(QStringLiteral("Cannot load %1: no complete answer within %2 seconds")
                        .arg(address)
                        .arg(std::chrono::duration<double>(timeout).count()));
    // Quitting the application ends every event loop, this one too.
    if (!reply->isFinished())
        throw Error(QStringLiteral("Cannot load %1: the program is closing").arg(address));
    // These end on a redirect reply, whose status alone would not say what
    // went wrong.
    if (reply->error() == QNetworkReply::TooManyRedirectsError)
        throw Error(QStringLiteral("Cannot load %1: too many redirects").arg(address));
    if (reply->error() == QNetworkReply::InsecureRedirectError)
        throw Error(QStringLiteral("Cannot load %1: a redirect from https to plain http was refused").arg(address));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw Error(QStringLiteral("Cannot load %1: the server answered %2 %3")
                        .arg(address)
                        .arg(status.toInt())
                        .arg(reason)
                        .trimmed());
    }
    // Qt reports a compressed reply that is damaged, or that unpacks past the
    // safety threshold, in one way and with no detail.
    if (reply->error() == QNetworkReply::UnknownContentError && reply->hasRawHeader("Content-Encoding"))
        throw Error(QStringLiteral("Cannot load %1: the compressed reply is damaged or unpacks to more than %2 MiB")
                        .arg(address)
                        .arg(kMaxBodyBytes / (1024 * 1024)));
    if (reply->error() != QNetworkReply::NoError)
        throw Error(QStringLiteral("Cannot load %1: %2").arg(address, reply->errorString()));
    body += reply->readAll();
    if (body.size() > kMaxBodyBytes)
        throw Error(QStringLiteral("Cannot load %1: the document is larger than %2 MiB")
                        .arg(address)
                        .arg(kMaxBodyBytes / (1024 * 1024)));
    return {body, charsetOf(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray())};
}
