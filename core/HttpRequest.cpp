#include "core/BodyWorker.h"
#include "core/ContentDecoder.h"
#include "core/CurlMulti.h"
#include "core/FetchError.h"
#include "core/HttpFetch.h"
#include "core/ProxyChoice.h"
#include "core/ReplyHead.h"
#include "core/WebAddress.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace Tovrel {

namespace {

struct RequestText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Fetch)
};

constexpr int kMaxRedirects = 10;
// A head this long is no honest server's: libcurl keeps every header of a
// reply, so an endless head would otherwise take memory without end.
constexpr qint64 kMaxHeadBytes = 256 * 1024;
// What libcurl reads from the socket at once (its own default is 16 KiB),
// as curl's command-line tool reads: a large feed comes in fewer pieces.
constexpr long kReadBytes = 128 * 1024;

bool IsRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsSuccess(long status)
{
    return status >= 200 && status <= 299;
}

// A status whose Retry-After says when to ask again.
bool AsksToWait(long status)
{
    return status == 429 || status == 503;
}

QByteArray CharsetOf(const QByteArray &contentType)
{
    static const QRegularExpression kCharset(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9._:-]+))"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto match = kCharset.match(QString::fromLatin1(contentType));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// A request header the program adds: name and value, unless the value
// (outside text, from an earlier reply) could end the line and start another.
std::optional<QByteArray> HeaderLine(const char *name, const QByteArray &value)
{
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7F;
    });
    if (value.isEmpty() || !plain)
        return std::nullopt;
    return QByteArray(name) + ": " + value;
}

} // namespace

// The request's work: one libcurl transfer at a time, from the address
// given through each redirect. The transfer runs on the event loop's
// thread and only queues the body's bytes; a BodyWorker unpacks them and
// hands them to the sink on a thread of its own.
class HttpRequest::Transfer {
public:
    Transfer(HttpRequest &owner, const QString &address, FetchPolicy policy, BodySink &sink, Done done)
        : owner_(owner), address_(address), policy_(std::move(policy)), sink_(sink), done_(std::move(done)),
          easy_(curl_easy_init())
    {
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, &deadline_, [this] {
            finish(FetchError(Error::Kind::Timeout, address_,
                              RequestText::tr("no complete answer within %1 seconds")
                                  .arg(std::chrono::duration<double>(policy_.timeout).count())));
        });
        // The body comes as it was sent, and ContentDecoder unpacks it.
        headers_ = curl_slist_append(headers_, "Accept-Encoding: gzip, deflate, br, zstd");
        for (const auto &[name, value] : {std::pair{"If-None-Match", policy_.ifNoneMatch},
                                          std::pair{"If-Modified-Since", policy_.ifModifiedSince}}) {
            if (const std::optional<QByteArray> line = HeaderLine(name, value)) {
                headers_ = curl_slist_append(headers_, line->constData());
                conditional_ = true;
            }
        }
    }

    ~Transfer()
    {
        // Nothing the worker reaches may go before it has stopped.
        worker_.reset();
        if (running_)
            CurlMulti::instance().stop(easy_);
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }

    void start()
    {
        const QUrl url(address_);
        const ChosenProxy proxy = ChooseProxy(policy_.proxy, url);
        if (!IsWebAddress(url) || !proxy.valid) {
            const QString cause = proxy.valid ? RequestText::tr("not a web address")
                                              : RequestText::tr("the proxy %1 is not a valid address").arg(proxy.shown);
            // Reported from the event loop, as every other end is.
            QTimer::singleShot(0, &deadline_,
                               [this, cause] { finish(FetchError(Error::Kind::Network, address_, cause)); });
            return;
        }
        deadline_.start(policy_.timeout);
        request(url);
    }

    void finish(std::optional<Error> failure)
    {
        if (finished_)
            return;
        finished_ = true;
        // The sink is never called once done is.
        if (worker_)
            worker_->stop();
        deadline_.stop();
        if (running_) {
            running_ = false;
            CurlMulti::instance().stop(easy_);
        }
        // done may end the request's owner, and this with it.
        const Done done = std::move(done_);
        done(failure);
    }

    void cancel(const QString &reason)
    {
        finish(FetchError(Error::Kind::Cancelled, address_, reason.isEmpty() ? RequestText::tr("cancelled") : reason));
    }

    const ReplyInfo &reply() const { return reply_; }

private:
    void request(const QUrl &url)
    {
        url_ = url;
        head_ = {};
        discarded_ = 0;
        failure_.reset();
        configure();
        running_ = true;
        CurlMulti::instance().start(easy_, [this](CURLcode result) {
            running_ = false;
            ended(result);
        });
    }

    void configure()
    {
        curl_easy_reset(easy_);
        const QByteArray encoded = url_.toEncoded();
        curl_easy_setopt(easy_, CURLOPT_URL, encoded.constData());
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Quenlar Tovrel/" TOVREL_VERSION);
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxBodyBytes));
        curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReadBytes);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, curlText_);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::headerLine);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::bodyBytes);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
        // The proxy is chosen here, even the environment's, so that a
        // failure can name the one it was; none is "".
        proxy_ = ChooseProxy(policy_.proxy, url_);
        curl_easy_setopt(easy_, CURLOPT_PROXY, proxy_.address.constData());
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, "");
        if (!proxy_.user.isEmpty()) {
            curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, proxy_.user.constData());
            curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, proxy_.password.constData());
        }
        if (!policy_.trustedCertificates.isEmpty()) {
            curl_blob certificates{policy_.trustedCertificates.data(), size_t(policy_.trustedCertificates.size()),
                                   CURL_BLOB_COPY};
            curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &certificates);
        }
        curlText_[0] = '\0';
    }

    static size_t headerLine(char *bytes, size_t size, size_t count, void *self)
    {
        auto &transfer = *static_cast<Transfer *>(self);
        transfer.head_.take(QByteArrayView(bytes, qsizetype(size * count)));
        if (transfer.head_.bytes > kMaxHeadBytes) {
            transfer.fail(
                FetchError(Error::Kind::Damaged, transfer.address_,
                           RequestText::tr("the reply was damaged: %1")
                               .arg(RequestText::tr("its header is longer than %1 KiB").arg(kMaxHeadBytes / 1024))));
            return 0;
        }
        return size * count;
    }

    static size_t bodyBytes(char *bytes, size_t size, size_t count, void *self)
    {
        return static_cast<Transfer *>(self)->takeBody(QByteArrayView(bytes, qsizetype(size * count)));
    }

    static int progress(void *self, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
    {
        auto &transfer = *static_cast<Transfer *>(self);
        // The bytes as they come, before they are unpacked: a compressed
        // body that never ends is stopped here.
        if (received > kMaxBodyBytes) {
            transfer.fail(transfer.tooLarge());
            return 1;
        }
        if (transfer.owner_.onProgress && IsSuccess(transfer.head_.status))
            transfer.owner_.onProgress(received, total > 0 ? total : -1);
        return 0;
    }

    // Queues the body for the worker: what libcurl's write callback
    // returns.
    size_t takeBody(QByteArrayView bytes)
    {
        const auto taken = size_t(bytes.size());
        if (IsRedirect(head_.status) && !head_.location.isEmpty()) {
            // Read to its end, so that the connection can serve the next request.
            discarded_ += bytes.size();
            return discarded_ <= kMaxBodyBytes ? taken : 0;
        }
        if (!IsSuccess(head_.status)) {
            // The status is the error; its page is not wanted.
            fail(statusError(head_.status));
            return 0;
        }
        if (!worker_ && !startWorker())
            return 0;
        if (!worker_->queue(bytes)) {
            // libcurl keeps the bytes, and gives them again once resumed.
            paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        return taken;
    }

    bool startWorker()
    {
        ContentDecoder::Chosen chosen = ContentDecoder::forCoding(head_.contentEncoding, kMaxBodyBytes);
        if (!chosen.decoder) {
            fail(FetchError(Error::Kind::Damaged, address_,
                            RequestText::tr("the reply was damaged: %1").arg(chosen.refusal)));
            return false;
        }
        worker_ = std::make_unique<BodyWorker>(sink_, CharsetOf(head_.contentType), std::move(chosen.decoder), [this] {
            QMetaObject::invokeMethod(
                &deadline_, [this] { workerNews(); }, Qt::QueuedConnection);
        });
        return true;
    }

    // The worker has drained its queue, or ended.
    void workerNews()
    {
        if (finished_)
            return;
        if (paused_ && worker_->drained()) {
            paused_ = false;
            curl_easy_pause(easy_, CURLPAUSE_CONT);
        }
        switch (worker_->outcome()) {
        case BodyWorker::Outcome::Working: return;
        case BodyWorker::Outcome::Whole: return finish(std::nullopt);
        case BodyWorker::Outcome::Damaged: return finish(compressionDamaged());
        case BodyWorker::Outcome::TooLarge: return finish(tooLarge());
        case BodyWorker::Outcome::SinkFailed: return finish(worker_->sinkError());
        }
    }

    void fail(Error error)
    {
        if (!failure_)
            failure_ = std::move(error);
    }

    Error statusError(long status) const
    {
        return FetchError(Error::Kind::HttpStatus, address_,
                          StatusCause(int(status), QString::fromLatin1(head_.reason)), int(status),
                          AsksToWait(status) ? head_.retryAfter : QDateTime());
    }

    Error compressionDamaged() const
    {
        return FetchError(Error::Kind::Damaged, address_, RequestText::tr("the compressed reply is damaged"));
    }

    Error tooLarge() const
    {
        return FetchError(Error::Kind::TooLarge, address_,
                          RequestText::tr("the document is larger than %1 MiB").arg(kMaxBodyBytes / (1024 * 1024)));
    }

    void ended(CURLcode result)
    {
        reply_ = {int(head_.status), head_.etag, head_.lastModified,
                  AsksToWait(head_.status) ? head_.retryAfter : QDateTime()};
        if (failure_)
            return finish(failure_);
        // What the worker found in the bytes that came tells more than how
        // the transfer ended.
        if (worker_ && worker_->outcome() != BodyWorker::Outcome::Working)
            return workerNews();
        if (result != CURLE_OK) {
            long systemError = 0;
            curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &systemError);
            const TransferFailure failure =
                TransferFailureOf(result, url_.host(), proxy_.shown, systemError, curlText_);
            return finish(FetchError(failure.kind, address_, afterRedirect(failure.cause)));
        }
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        if (IsRedirect(status) && !head_.location.isEmpty())
            return redirect();
        // The copy the caller holds is still the document: no body comes.
        if (status == 304 && conditional_)
            return finish(std::nullopt);
        if (!IsSuccess(status))
            return finish(statusError(status));
        if (!worker_ && !startWorker())
            return finish(failure_);
        // done comes with the worker's news that it has ended.
        worker_->close();
    }
    void redirect()
    {
        if (++redirects_ > kMaxRedirects)
            return finish(FetchError(Error::Kind::Redirect, address_, RequestText::tr("too many redirects")));
        const QString location = QString::fromLatin1(head_.location);
        const QUrl next = url_.resolved(QUrl::fromEncoded(head_.location));
        const QString scheme = next.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return finish(
                FetchError(Error::Kind::Redirect, address_,
                           RequestText::tr("a redirect to %1 was refused: only http and https addresses are followed")
                               .arg(ShownAddress(location))));
        if (!IsWebAddress(next))
            return finish(FetchError(Error::Kind::Redirect, address_,
                                     RequestText::tr("a redirect to %1 was refused: it is not a valid address")
                                         .arg(ShownAddress(location))));
        if (url_.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() == QLatin1String("http"))
            return finish(FetchError(Error::Kind::Redirect, address_,
                                     RequestText::tr("a redirect from https to plain http was refused")));
        redirectedTo_ = next;
        request(next);
    }

    // The cause of a connection's failure, with the address it was
    // redirected to when it was.
    QString afterRedirect(const QString &cause) const
    {
        return redirectedTo_.isValid()
            ? RequestText::tr("%1, after a redirect to %2").arg(cause, ShownAddress(redirectedTo_))
            : cause;
    }

    HttpRequest &owner_;
    QString address_;
    FetchPolicy policy_;
    BodySink &sink_;
    Done done_;
    CURL *easy_;
    QTimer deadline_;
    QUrl url_;
    QUrl redirectedTo_;
    int redirects_ = 0;
    curl_slist *headers_ = nullptr;
    bool conditional_ = false; // the request names the copy the caller holds
    ChosenProxy proxy_;
    ReplyHead head_;
    qint64 discarded_ = 0; // of a redirect's body
    std::unique_ptr<BodyWorker> worker_;
    bool paused_ = false; // the worker's queue is full
    bool running_ = false;
    bool finished_ = false;
    std::optional<Error> failure_;
    ReplyInfo reply_;
    char curlText_[CURL_ERROR_SIZE]{};
};

HttpRequest::HttpRequest(const QString &address, FetchPolicy policy, BodySink &sink, Done done)
    : transfer_(std::make_unique<Transfer>(*this, address, std::move(policy), sink, std::move(done)))
{
}

HttpRequest::~HttpRequest() = default;

void HttpRequest::start()
{
    transfer_->start();
}

void HttpRequest::cancel(const QString &reason)
{
    transfer_->cancel(reason);
}

const ReplyInfo &HttpRequest::reply() const
{
    return transfer_->reply();
}

} // namespace Tovrel
