#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Tovrel {

struct FetchedBody {
    QByteArray bytes;
    QByteArray charset; // from the reply's Content-Type, when it names one
};

// The largest body accepted, as it comes over the wire, once unpacked, and
// at every layer of its unpacking between.
inline constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;

// How a fetch shows that it is waiting. The layer that owns the window gives
// one: it keeps the user's input from the window meanwhile and lets the user
// cancel. The fetch itself only waits.
class FetchWatcher {
public:
    virtual ~FetchWatcher() = default;
    // A fetch of address has begun; calling cancel ends it at once, with an
    // Error of kind Cancelled.
    virtual void fetchStarted(const QString &address, const std::function<void()> &cancel) = 0;
    // Bytes received so far; total is -1 while the server has not said.
    virtual void fetchProgress(qint64 received, qint64 total) = 0;
    virtual void fetchEnded() = 0;
};

// Where requests go on their way to the server, as the user prefers.
struct ProxySetting {
    enum class Mode {
        // The proxy the environment names, read as libcurl reads it:
        // http_proxy for http, https_proxy or HTTPS_PROXY for https, else
        // all_proxy or ALL_PROXY; none for the hosts no_proxy or NO_PROXY
        // names.
        Environment,
        None,   // straight to the server, whatever the environment says
        Manual, // through the http proxy at host and port
    };
    Mode mode = Mode::Environment;
    QString host{};
    int port = 0;
    // For a proxy that asks for them; the password is never shown.
    QString user{};
    QString password{};

    bool operator==(const ProxySetting &) const = default;
};

struct FetchPolicy {
    // For the whole fetch: redirects, the body and what the sink does with
    // it as it arrives.
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    // None: the wait takes no user input at all.
    FetchWatcher *watcher = nullptr;
    // Certificates (PEM) trusted besides the system's own; the tests' https
    // servers have theirs.
    QByteArray trustedCertificates{};
    // What an earlier reply said of the copy the caller holds (ReplyInfo's
    // etag and lastModified), sent as If-None-Match and If-Modified-Since.
    // The server then answers 304 when the document has not changed: the
    // request ends well, and the sink gets no body.
    QByteArray ifNoneMatch{};
    QByteArray ifModifiedSince{};
    ProxySetting proxy{};
};

// What the final reply of a request said that a polite client heeds.
struct ReplyInfo {
    int status = 0;          // 0 when no reply came
    QByteArray etag;         // its ETag, as it stands: FetchPolicy::ifNoneMatch next time
    QByteArray lastModified; // its Last-Modified, as it stands: FetchPolicy::ifModifiedSince next time
    // When a 429 or 503 reply asks to be asked again (Retry-After, in
    // seconds or as a date), in UTC; invalid when it does not say.
    QDateTime retryAfter;

    // The document has not changed since the copy the policy named.
    bool notModified() const { return status == 304; }
};

// Where the body of a reply goes as it arrives, so that it need not be held
// whole. An Error thrown from any of these ends the fetch with that error.
// They are called one after the other on a thread of the body's own, never
// the event loop's.
class BodySink {
public:
    virtual ~BodySink() = default;
    // The body of a successful reply begins; charset is the one its
    // Content-Type names, if any.
    virtual void begin(const QByteArray &charset) = 0;
    // The body's next bytes, unpacked.
    virtual void take(QByteArrayView bytes) = 0;
    // The body is complete.
    virtual void end() = 0;
    // Asks a step of the sink under way on another thread to end soon with
    // an Error: the fetch has been cancelled or has run out of time. May be
    // called from any thread, at any time.
    virtual void interrupt() {}
};

// One GET of an http or https address, under way while the event loop runs,
// beside any others. Redirects are followed (at most 10, only to http and
// https, never from https to http). Any failure, a non-2xx status included
// (but a 304 to a conditional request), is an Error naming the address
// (without any user name or password in it); a 429 or 503 one carries its
// Retry-After in its details.
//
// The body is unpacked and handed to the sink on a thread of its own, so
// that the event loop never waits on it: the sink's steps may take their
// time, and the deadline and cancel still end the request at once.
class HttpRequest {
public:
    using Done = std::function<void(const std::optional<Error> &failure)>;

    // done is called once, when the request has ended, on the thread that
    // runs the event loop and from the event loop itself (or from cancel()).
    // By then the sink's work has stopped: it is never called again.
    HttpRequest(const QString &address, FetchPolicy policy, BodySink &sink, Done done);
    // A request still under way ends without calling done, once the sink's
    // work has stopped.
    ~HttpRequest();
    HttpRequest(const HttpRequest &) = delete;
    HttpRequest &operator=(const HttpRequest &) = delete;

    void start();
    // Ends the request at once: done is called with an Error of kind
    // Cancelled, whose cause is reason when one is given.
    void cancel(const QString &reason = {});
    // Called as bytes arrive: received so far, total -1 while unknown.
    std::function<void(qint64 received, qint64 total)> onProgress;
    // What the final reply said, once done has been called.
    const ReplyInfo &reply() const;

private:
    class Transfer;
    std::unique_ptr<Transfer> transfer_;
};

// GETs an address and returns only when the body has arrived and the sink
// has taken all of it, or the server has said the document has not
// changed. Meanwhile the application goes on handling its events, as the
// policy's watcher allows.
ReplyInfo HttpGet(const QString &address, const FetchPolicy &policy, BodySink &sink);
// The same, keeping the body.
FetchedBody HttpGet(const QString &address, const FetchPolicy &policy);

} // namespace Tovrel
