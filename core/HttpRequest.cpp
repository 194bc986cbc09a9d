#include "core/ContentDecoder.h"
#include "core/CurlMulti.h"
#include "core/FetchError.h"
#include "core/HttpFetch.h"
#include "core/WebAddress.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace Tovrel {

namespace {

struct RequestText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Fetch)
};

constexpr int kMaxRedirects = 10;
// A head this long is no honest server's: libcurl keeps every header of a
// reply, so an endless head would otherwise take memory without end.
constexpr qint64 kMaxHeadBytes = 256 * 1024;

bool IsRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsSuccess(long status)
{
    return status >= 200 && status <= 299;
}

QByteArray CharsetOf(const QByteArray &contentType)
{
    static const QRegularExpression kCharset(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9._:-]+))"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto match = kCharset.match(QString::fromLatin1(contentType));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// The head of the reply being read; a new status line (an interim reply,
// a proxy's, a redirect's) starts it over.
struct ReplyHead {
    long status = 0;
    QByteArray reason;
    QByteArray location;
    QByteArray contentType;
    QByteArray contentEncoding;
    qint64 bytes = 0;

    void take(QByteArrayView line)
    {
        bytes += line.size();
        const QByteArray text = line.trimmed().toByteArray();
        if (text.startsWith("HTTP/")) {
            const qint64 total = bytes;
            *this = ReplyHead{};
            bytes = total;
            const qsizetype afterVersion = text.indexOf(' ');
            const qsizetype afterStatus = afterVersion < 0 ? -1 : text.indexOf(' ', afterVersion + 1);
            status = afterVersion < 0 ? 0 : text.mid(afterVersion + 1, afterStatus - afterVersion - 1).toLong();
            reason = afterStatus < 0 ? QByteArray() : text.mid(afterStatus + 1);
            return;
        }
        const qsizetype colon = text.indexOf(':');
        if (colon <= 0)
            return;
        const QByteArray name = text.left(colon).trimmed().toLower();
        const QByteArray value = text.mid(colon + 1).trimmed();
        if (name == "location")
            location = value;
        else if (name == "content-type")
            contentType = value;
        else if (name == "content-encoding")
            contentEncoding = value;
    }
};

} // namespace

// The request's work: one libcurl transfer at a time, from the address
// given through each redirect, the body into the sink as it arrives.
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
    }

    ~Transfer()
    {
        if (running_)
            CurlMulti::instance().stop(easy_);
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }

    void start()
    {
        const QUrl url(address_);
        if (!IsWebAddress(url)) {
            // Reported from the event loop, as every other end is.
            QTimer::singleShot(0, &deadline_, [this] {
                finish(FetchError(Error::Kind::Network, address_, RequestText::tr("not a web address")));
            });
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

private:
    void request(const QUrl &url)
    {
        url_ = url;
        head_ = {};
        decoder_.reset();
        unpacked_ = 0;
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
        // The body comes as it was sent, and ContentDecoder unpacks it.
        if (!headers_)
            headers_ = curl_slist_append(nullptr, "Accept-Encoding: gzip, deflate, br, zstd");
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxBodyBytes));
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, curlText_);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::headerLine);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::bodyBytes);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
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
        auto &transfer = *static_cast<Transfer *>(self);
        return transfer.takeBody(QByteArrayView(bytes, qsizetype(size * count))) ? size * count : 0;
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

    // Hands the body to the sink; false ends the transfer.
    bool takeBody(QByteArrayView bytes)
    {
        if (IsRedirect(head_.status) && !head_.location.isEmpty()) {
            // Read to its end, so that the connection can serve the next request.
            unpacked_ += bytes.size();
            return unpacked_ <= kMaxBodyBytes;
        }
        if (!IsSuccess(head_.status)) {
            // The status is the error; its page is not wanted.
            fail(statusError(head_.status));
            return false;
        }
        if (!decoder_ && !startBody())
            return false;
        if (!decoder_->take(bytes, [this](QByteArrayView piece) { return takeUnpacked(piece); })) {
            fail(compressionDamaged());
            return false;
        }
        return true;
    }

    bool startBody()
    {
        decoder_ = ContentDecoder::forCoding(head_.contentEncoding);
        if (!decoder_) {
            fail(FetchError(Error::Kind::Damaged, address_,
                            RequestText::tr("the reply was damaged: its content coding %1 is not one the program reads")
                                .arg(QString::fromLatin1(head_.contentEncoding))));
            return false;
        }
        return feed([&] {
            begun_ = true;
            sink_.begin(CharsetOf(head_.contentType));
        });
    }

    bool takeUnpacked(QByteArrayView bytes)
    {
        unpacked_ += bytes.size();
        if (unpacked_ > kMaxBodyBytes) {
            fail(tooLarge());
            return false;
        }
        return feed([&] { sink_.take(bytes); });
    }

    // Runs a step of the sink; an Error it throws becomes the transfer's.
    template <typename Step>
    bool feed(Step step)
    {
        try {
            step();
            return true;
        } catch (const Error &error) {
            fail(error);
            return false;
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
                          StatusCause(int(status), QString::fromLatin1(head_.reason)), int(status));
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
        if (failure_)
            return finish(failure_);
        if (result != CURLE_OK) {
            long systemError = 0;
            curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &systemError);
            const TransferFailure failure = TransferFailureOf(result, url_.host(), systemError, curlText_);
            return finish(FetchError(failure.kind, address_, afterRedirect(failure.cause)));
        }
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        if (IsRedirect(status) && !head_.location.isEmpty())
            return redirect();
        if (!IsSuccess(status))
            return finish(statusError(status));
        if (!decoder_ && !startBody())
            return finish(failure_);
        if (!decoder_->finish([this](QByteArrayView piece) { return takeUnpacked(piece); })) {
            fail(compressionDamaged());
            return finish(failure_);
        }
        if (!feed([&] { sink_.end(); }))
            return finish(failure_);
        finish(std::nullopt);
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
    ReplyHead head_;
    std::unique_ptr<ContentDecoder> decoder_;
    qint64 unpacked_ = 0;
    bool begun_ = false;
    bool running_ = false;
    bool finished_ = false;
    std::optional<Error> failure_;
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

} // namespace Tovrel
