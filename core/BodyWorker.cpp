#include "core/BodyWorker.h"

#include "core/BodyThreads.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Tovrel {

namespace {

// Bytes that come while the worker is behind join the last block queued,
// so that it takes them a block at a time rather than a piece of the
// transfer's at a time. A block is allocated at this size once and never
// grows, so that what the queue holds in memory is what it counts.
constexpr qsizetype kBlockBytes = 256 * 1024;
// Blocks the workers have emptied wait to be filled again, by the same body
// or the next, this many at most: memory fresh from the system costs a page
// fault for every page written, and the copy into a block would cost more
// than the reading. As many as a feed of 10 000 entries fills.
constexpr size_t kSpareBlocks = 32;

// The blocks emptied, shared by every body's worker.
class SpareBlocks {
public:
    // An empty block, of kBlockBytes or more.
    QByteArray take(qsizetype bytes)
    {
        if (bytes <= kBlockBytes) {
            const std::lock_guard lock(mutex_);
            if (!blocks_.empty()) {
                QByteArray block = std::move(blocks_.back());
                blocks_.pop_back();
                return block;
            }
        }
        QByteArray block;
        block.reserve(std::max(kBlockBytes, bytes));
        return block;
    }

    void giveBack(QByteArray &&block)
    {
        if (block.capacity() != kBlockBytes || !block.isDetached())
            return;
        block.resize(0);
        const std::lock_guard lock(mutex_);
        if (blocks_.size() < kSpareBlocks)
            blocks_.push_back(std::move(block));
    }

private:
    std::mutex mutex_;
    std::vector<QByteArray> blocks_;
};

// Never destroyed: a worker may end after the static objects have.
SpareBlocks &Spare()
{
    static auto *spare = new SpareBlocks;
    return *spare;
}

} // namespace

BodyWorker::BodyWorker(BodySink &sink, const QByteArray &charset, std::unique_ptr<ContentDecoder> decoder,
                       std::function<void()> news)
    : sink_(sink), charset_(charset), decoder_(std::move(decoder)), news_(std::move(news)),
      worked_(RunOnBodyThread([this] { work(); }))
{
}

BodyWorker::~BodyWorker()
{
    stop();
    worked_.wait();
}

bool BodyWorker::queue(QByteArrayView bytes)
{
    {
        const std::lock_guard lock(mutex_);
        // The work has ended: what comes after is not wanted, and the owner
        // is about to hear so.
        if (outcome_ != Outcome::Working)
            return true;
        if (queuedBytes_ >= kQueueBytes) {
            refused_ = true;
            return false;
        }
        if (queued_.empty() || queued_.back().size() + bytes.size() > queued_.back().capacity())
            queued_.push_back(Spare().take(bytes.size()));
        queued_.back().append(bytes);
        queuedBytes_ += bytes.size();
    }
    changed_.notify_one();
    return true;
}

bool BodyWorker::drained() const
{
    const std::lock_guard lock(mutex_);
    return queuedBytes_ <= kQueueBytes / 2;
}

void BodyWorker::close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_one();
}

void BodyWorker::stop()
{
    bool underWay = false;
    {
        const std::lock_guard lock(mutex_);
        underWay = outcome_ == Outcome::Working && !stopping_;
        stopping_ = true;
    }
    changed_.notify_one();
    // A worker that has ended calls the sink no more: its work need not be
    // waited for until the worker goes.
    if (underWay) {
        sink_.interrupt();
        worked_.wait();
    }
}

BodyWorker::Outcome BodyWorker::outcome() const
{
    const std::lock_guard lock(mutex_);
    return outcome_;
}

std::optional<Error> BodyWorker::sinkError() const
{
    const std::lock_guard lock(mutex_);
    return sinkError_;
}

void BodyWorker::work()
{
    if (!call([this] { sink_.begin(charset_); }))
        return;
    QByteArray bytes; // those the decoder reads
    for (;;) {
        QByteArrayView piece;
        switch (decoder_->step(piece)) {
        case ContentDecoder::Step::Piece:
            if (!call([&] { sink_.take(piece); }))
                return;
            break;
        case ContentDecoder::Step::Working:
            if (stopping_)
                return;
            break;
        case ContentDecoder::Step::Hungry: {
            bool closed = false;
            if (!next(bytes, closed))
                return;
            if (closed)
                decoder_->finish();
            else
                decoder_->take(bytes);
            break;
        }
        case ContentDecoder::Step::Ended:
            if (call([this] { sink_.end(); }))
                end(Outcome::Whole);
            return;
        case ContentDecoder::Step::Damaged: return end(Outcome::Damaged);
        case ContentDecoder::Step::TooLarge: return end(Outcome::TooLarge);
        }
    }
}

bool BodyWorker::next(QByteArray &bytes, bool &closed)
{
    std::unique_lock lock(mutex_);
    queuedBytes_ -= bytes.size();
    Spare().giveBack(std::move(bytes));
    bytes = QByteArray();
    if (refused_ && queuedBytes_ <= kQueueBytes / 2) {
        refused_ = false;
        lock.unlock();
        news_();
        lock.lock();
    }
    changed_.wait(lock, [this] { return stopping_ || closed_ || !queued_.empty(); });
    if (stopping_)
        return false;
    if (queued_.empty()) {
        closed = true;
        return true;
    }
    bytes = std::move(queued_.front());
    queued_.pop_front();
    return true;
}

// Runs a step of the sink, unless the work is to stop; an Error it throws
// ends the work with it. Nothing else is to leave the thread either.
template <typename Step>
bool BodyWorker::call(Step step)
{
    if (stopping_)
        return false;
    std::optional<Error> failure;
    try {
        step();
        return true;
    } catch (const Error &error) {
        failure = error;
    } catch (const std::exception &error) {
        failure = Error(Error::Kind::Internal, QString::fromLocal8Bit(error.what()));
    }
    {
        const std::lock_guard lock(mutex_);
        // An interrupted step may throw: the work was stopped, it did not
        // fail.
        if (stopping_)
            return false;
        sinkError_ = std::move(failure);
    }
    end(Outcome::SinkFailed);
    return false;
}

void BodyWorker::end(Outcome outcome)
{
    {
        const std::lock_guard lock(mutex_);
        outcome_ = outcome;
    }
    news_();
}

} // namespace Tovrel
