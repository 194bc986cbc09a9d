#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

namespace Tovrel {

struct FetchedBody {
    QByteArray bytes;
    QByteArray charset; // from the reply's Content-Type, when it names one
};

// The largest body accepted, after decompression.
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
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    // None: the wait takes no user input at all.
    FetchWatcher *watcher = nullptr;
};

// GETs an http or https address and returns only when the body has arrived.
// Meanwhile the application goes on handling its events, as the policy's
// watcher allows. Redirects are followed (at most 10, never from https to
// http). Any failure, a non-2xx status included, is an Error naming the
// address.
FetchedBody HttpGet(const QString &address, const FetchPolicy &policy);

} // namespace Tovrel
