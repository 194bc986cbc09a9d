#include "xml/GrowingBuffer.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace Tovrel {

namespace {

// Small documents stay small; large ones grow by half again each time.
constexpr size_t kFirstBytes = 16 * 1024;
// Past its first 2 MiB, a buffer is made of pages of 2 MiB where the kernel
// gives them: a large tree then takes one page fault for every 512 it would
// take otherwise, while a small one takes no more memory than it uses.
constexpr size_t kHugePageBytes = 2 * 1024 * 1024;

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

} // namespace

GrowingBuffer::~GrowingBuffer()
{
    if (data_)
        ::munmap(data_, kMaxBytes);
}

GrowingBuffer::GrowingBuffer(GrowingBuffer &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0))
{
}

GrowingBuffer &GrowingBuffer::operator=(GrowingBuffer &&other) noexcept
{
    std::swap(data_, other.data_);
    std::swap(capacity_, other.capacity_);
    return *this;
}

size_t GrowingBuffer::grow(size_t bytes)
{
    if (bytes > kMaxBytes)
        throw std::bad_alloc();
    if (!data_)
        data_ = SetAside();
    const size_t capacity = std::min(kMaxBytes, PageRounded(std::max({bytes, kFirstBytes, capacity_ + capacity_ / 2})));
    if (::mprotect(data_ + capacity_, capacity - capacity_, PROT_READ | PROT_WRITE) != 0)
        throw std::bad_alloc();
    const size_t huge = std::max(capacity_, kHugePageBytes);
    if (capacity > huge)
        ::madvise(data_ + huge, capacity - huge, MADV_HUGEPAGE);
    const size_t added = capacity - capacity_;
    capacity_ = capacity;
    return added;
}

} // namespace Tovrel
