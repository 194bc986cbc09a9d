#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QByteArrayView>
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

// The largest body accepted, as it comes over the wire and once unpacked.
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

struct FetchPolicy {
    // For the whole fetch: redirects, the body and what the sink does with
    // it as it arrives.
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    // None: the wait takes no user input at all.
    FetchWatcher *watcher = nullptr;
    // Certificates (PEM) trusted besides the system's own; the tests' https
    // servers have theirs.
    QByteArray trustedCertificates{};
};

// Where the body of a reply goes as it arrives, so that it need not be held
// whole. An Error thrown from any of these ends the fetch with that error.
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
// https, never from https to http). Any failure, a non-2xx status included,
// is an Error naming the address (without any user name or password in it).
class HttpRequest {
public:
    using Done = std::function<void(const std::optional<Error> &failure)>;

    // done is called once, when the request has ended, from the event loop.
    HttpRequest(const QString &address, FetchPolicy policy, BodySink &sink, Done done);
    // A request still under way ends without calling done.
    ~HttpRequest();
    HttpRequest(const HttpRequest &) = delete;
    HttpRequest &operator=(const HttpRequest &) = delete;

    void start();
    // Ends the request at once: done is called with an Error of kind
    // Cancelled, whose cause is reason when one is given.
    void cancel(const QString &reason = {});
    // Called as bytes arrive: received so far, total -1 while unknown.
    std::function<void(qint64 received, qint64 total)> onProgress;

private:
    class Transfer;
    std::unique_ptr<Transfer> transfer_;
};

// GETs an address and returns only when the body has arrived and the sink
// has taken all of it. Meanwhile the application goes on handling its
// events, as the policy's watcher allows.
void HttpGet(const QString &address, const FetchPolicy &policy, BodySink &sink);
// The same, keeping the body.
FetchedBody HttpGet(const QString &address, const FetchPolicy &policy);

} // namespace Tovrel
