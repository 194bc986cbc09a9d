#pragma once

#include "core/ContentDecoder.h"
#include "core/Error.h"
#include "core/HttpFetch.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace Tovrel {

// The work on one body, off the window's thread: the transfer queues the
// raw bytes as they come, and a thread of the body's own unpacks them
// (ContentDecoder) and hands them to the sink, one bounded step at a time.
// The window's thread thus never waits on a body, and stopping the work
// waits for one step at most: the sink is asked to interrupt its own.
//
// The thread does nothing else while the work lasts, and is kept for a
// later body once it is over (BodyThreads.h): a check of thousands of
// small feeds makes a handful of threads, not one for each.
class BodyWorker {
public:
    enum class Outcome {
        Working,
        Whole,      // the body has ended, the sink has taken all of it
        Damaged,    // its coding is broken or cut short
        TooLarge,   // it unpacks to more than the decoder allows
        SinkFailed, // the sink threw sinkError()
    };

    // news is called on the worker's thread when the owner has something to
    // do: the queue has drained after queue() refused bytes, or the work
    // has ended. It must only pass the news on to the owner's thread.
    BodyWorker(BodySink &sink, const QByteArray &charset, std::unique_ptr<ContentDecoder> decoder,
               std::function<void()> news);
    // Stops the work.
    ~BodyWorker();
    BodyWorker(const BodyWorker &) = delete;
    BodyWorker &operator=(const BodyWorker &) = delete;

    // Queues the body's next bytes. False when more than kQueueBytes wait:
    // the bytes are not taken, and the transfer is to pause until news
    // comes and drained() says so.
    bool queue(QByteArrayView bytes);
    bool drained() const;
    // The body has no more bytes.
    void close();
    // Ends the work now: the sink is interrupted, and once this returns it
    // is never called again.
    void stop();

    Outcome outcome() const;
    std::optional<Error> sinkError() const;

    // Past this many raw bytes waiting, the transfer pauses; it resumes
    // once half of them have been worked through. The parser reads a feed
    // about as fast as the loopback brings it, so this need only take up
    // the moments it falls behind: the server's time sending a 65 MB feed
    // stays near its time sending it to curl alone (scripts/bench --figures
    // fetch), while the bytes waiting add little to the peak of a load that
    // already holds a tree of the feed's size.
    static constexpr qsizetype kQueueBytes = 8 * 1024 * 1024;

private:
    void work();
    // The next bytes for the decoder; false once the work is to stop.
    bool next(QByteArray &bytes, bool &closed);
    template <typename Step>
    bool call(Step step);
    void end(Outcome outcome);

    BodySink &sink_;
    QByteArray charset_;
    std::unique_ptr<ContentDecoder> decoder_;
    std::function<void()> news_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> queued_;
    qsizetype queuedBytes_ = 0; // those of the bytes the decoder reads counted too
    bool refused_ = false;      // queue() said no since the queue last drained
    bool closed_ = false;
    // Read between steps without the lock; set under it, for the wait.
    std::atomic<bool> stopping_ = false;
    Outcome outcome_ = Outcome::Working;
    std::optional<Error> sinkError_;
    // Ready once work() has returned; made last, as work() reads the rest.
    std::future<void> worked_;
};

} // namespace Tovrel
