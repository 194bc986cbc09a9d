#include "core/HttpFetch.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace Tovrel {

namespace {

struct WaitText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Fetch)
};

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

// Keeps the body whole, for callers that want it so.
class KeptBody : public BodySink {
public:
    FetchedBody body;

    void begin(const QByteArray &charset) override { body.charset = charset; }
    void take(QByteArrayView bytes) override { body.bytes.append(bytes); }
    void end() override {}
};

} // namespace

ReplyInfo HttpGet(const QString &address, const FetchPolicy &policy, BodySink &sink)
{
    QEventLoop loop;
    bool ended = false;
    std::optional<Error> failure;
    HttpRequest request(address, policy, sink, [&](const std::optional<Error> &outcome) {
        ended = true;
        failure = outcome;
        loop.quit();
    });
    Watching watching(policy.watcher, address, [&request] { request.cancel(); });
    request.onProgress = [&watching](qint64 received, qint64 total) { watching.progress(received, total); };
    request.start();
    if (!ended)
        loop.exec(policy.watcher ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // Quitting the application ends every event loop, this one too.
    if (!ended)
        request.cancel(WaitText::tr("the program is closing"));
    if (failure)
        throw *failure;
    return request.reply();
}

FetchedBody HttpGet(const QString &address, const FetchPolicy &policy)
{
    KeptBody kept;
    HttpGet(address, policy, kept);
    return std::move(kept.body);
}

} // namespace Tovrel
