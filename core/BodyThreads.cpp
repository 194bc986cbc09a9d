#include "core/BodyThreads.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Tovrel {

namespace {

struct Job {
    std::function<void()> work;
    std::promise<void> done;
};

// A thread waiting for work, and the work handed to it.
struct BodyThread {
    std::condition_variable handed;
    std::optional<Job> job;
};

class BodyThreads {
public:
    std::future<void> run(std::function<void()> work)
    {
        Job job{std::move(work), {}};
        std::future<void> done = job.done.get_future();
        {
            const std::lock_guard lock(mutex_);
            if (!waiting_.empty()) {
                BodyThread *thread = waiting_.back();
                waiting_.pop_back();
                thread->job = std::move(job);
                thread->handed.notify_one();
                return done;
            }
        }
        std::thread([this, job = std::move(job)]() mutable { serve(std::move(job)); }).detach();
        return done;
    }

private:
    void serve(Job job)
    {
        BodyThread self;
        for (;;) {
            job.work();
            job.work = nullptr;
            bool kept = false;
            {
                const std::lock_guard lock(mutex_);
                kept = waiting_.size() < size_t(kSpareBodyThreads);
                if (kept)
                    waiting_.push_back(&self);
            }
            // Only now: the next body, started as this one's owner hears it
            // has ended, finds the thread waiting.
            job.done.set_value();
            if (!kept)
                return;
            std::unique_lock lock(mutex_);
            self.handed.wait(lock, [&] { return self.job.has_value(); });
            job = std::move(*self.job);
            self.job.reset();
        }
    }

    std::mutex mutex_;
    std::vector<BodyThread *> waiting_; // the one waiting longest first
};

// Never destroyed: the threads waiting for work wait on it to the end.
BodyThreads &Threads()
{
    static auto *threads = new BodyThreads;
    return *threads;
}

} // namespace

std::future<void> RunOnBodyThread(std::function<void()> work)
{
    return Threads().run(std::move(work));
}

} // namespace Tovrel
