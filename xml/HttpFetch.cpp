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
    WaitCursor()
        : shown_(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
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
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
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
                        .arg(address).arg(kMaxBodyBytes / (1024 * 1024)));
    if (timedOut)
        throw Error(QStringLiteral("Cannot load %1: no complete answer within %2 seconds")
                        .arg(address).arg(std::chrono::duration<double>(timeout).count()));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw Error(QStringLiteral("Cannot load %1: the server answered %2 %3").arg(address).arg(status.toInt()).arg(reason).trimmed());
    }
    if (reply->error() != QNetworkReply::NoError)
        throw Error(QStringLiteral("Cannot load %1: %2").arg(address, reply->errorString()));
    body += reply->readAll();
    if (body.size() > kMaxBodyBytes)
        throw Error(QStringLiteral("Cannot load %1: the document is larger than %2 MiB")
                        .arg(address).arg(kMaxBodyBytes / (1024 * 1024)));
    return {body, charsetOf(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray())};
}
