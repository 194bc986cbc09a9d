#include "xml/GrowingBuffer.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Tovrel {

namespace {

// Small documents stay small; large ones grow by half again each time.
constexpr size_t kFirstBytes = 16 * 1024;
// Past its first 2 MiB, a buffer is made of pages of 2 MiB where the kernel
// gives them: a large tree then takes one page fault for every 512 it would
// take otherwise, while a small one takes no more memory than it uses.
constexpr size_t kHugePageBytes = 2 * 1024 * 1024;
// The pages of buffers given back wait, still usable, for the buffers made
// next, up to this many bytes in all; past it they go back to the system at
// once. A page fresh from the system costs a fault when it is first
// written, and on a virtual machine that costs more than the parsing that
// fills the page: the trees of a feed of 10 000 entries, listed again and
// again, then cost no faults at all.
constexpr size_t kKeptBytes = 12 * 1024 * 1024;

size_t PageRounded(size_t bytes)
{
    static const size_t kPage = size_t(::sysconf(_SC_PAGESIZE));
    return (bytes + kPage - 1) / kPage * kPage;
}

// Sets aside kMaxBytes of addresses, starting on a 2 MiB boundary. No page
// of them is usable yet, so none counts against the system's memory.
char *SetAside()
{
    const size_t length = GrowingBuffer::kMaxBytes + kHugePageBytes;
    void *range = ::mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED)
        throw std::bad_alloc();
    auto *start = static_cast<char *>(range);
    auto *aligned = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(start) + kHugePageBytes - 1) / kHugePageBytes
                                             * kHugePageBytes);
    if (aligned > start)
        ::munmap(start, size_t(aligned - start));
    const size_t tail = size_t(start + length - (aligned + GrowingBuffer::kMaxBytes));
    if (tail)
        ::munmap(aligned + GrowingBuffer::kMaxBytes, tail);
    return aligned;
}

// A range set aside whose first bytes are usable.
struct Range {
    char *data = nullptr;
    size_t usable = 0;
};

// The ranges given back with their pages, the last given back on top. A
// tree's buffers are made in the order they go (see CompactTree), so each
// takes up the pages of the same buffer of the tree before.
class KeptRanges {
public:
    Range take()
    {
        const std::lock_guard lock(mutex_);
        if (ranges_.empty())
            return {SetAside(), 0};
        const Range range = ranges_.back();
        ranges_.pop_back();
        bytes_ -= range.usable;
        return range;
    }

    void giveBack(Range range)
    {
        {
            const std::lock_guard lock(mutex_);
            const size_t kept = std::min(range.usable, (kKeptBytes - bytes_) / kHugePageBytes * kHugePageBytes);
            if (kept > 0) {
                release(range.data + kept, range.usable - kept);
                ranges_.push_back({range.data, kept});
                bytes_ += kept;
                return;
            }
        }
        ::munmap(range.data, GrowingBuffer::kMaxBytes);
    }

private:
    static void release(char *from, size_t bytes)
    {
        if (bytes == 0)
            return;
        ::madvise(from, bytes, MADV_DONTNEED);
        ::mprotect(from, bytes, PROT_NONE);
    }

    std::mutex mutex_;
    std::vector<Range> ranges_;
    size_t bytes_ = 0;
};

// Never destroyed: buffers may go after the static objects have.
KeptRanges &Kept()
{
    static auto *kept = new KeptRanges;
    return *kept;
}

} // namespace

GrowingBuffer::~GrowingBuffer()
{
    if (data_)
        Kept().giveBack({data_, std::max(capacity_, usable_)});
}

GrowingBuffer::GrowingBuffer(GrowingBuffer &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      usable_(std::exchange(other.usable_, 0))
{
}

GrowingBuffer &GrowingBuffer::operator=(GrowingBuffer &&other) noexcept
{
    std::swap(data_, other.data_);
    std::swap(capacity_, other.capacity_);
    std::swap(usable_, other.usable_);
    return *this;
}

size_t GrowingBuffer::grow(size_t bytes)
{
    if (bytes > kMaxBytes)
        throw std::bad_alloc();
    if (!data_) {
        const Range range = Kept().take();
        data_ = range.data;
        usable_ = range.usable;
    }
    const size_t capacity = std::min(kMaxBytes, PageRounded(std::max({bytes, kFirstBytes, capacity_ + capacity_ / 2})));
    if (capacity > usable_) {
        if (::mprotect(data_ + usable_, capacity - usable_, PROT_READ | PROT_WRITE) != 0)
            throw std::bad_alloc();
        const size_t huge = std::max(usable_, kHugePageBytes);
        if (capacity > huge)
            ::madvise(data_ + huge, capacity - huge, MADV_HUGEPAGE);
        usable_ = capacity;
    }
    const size_t added = capacity - capacity_;
    capacity_ = capacity;
    return added;
}

} // namespace Tovrel
