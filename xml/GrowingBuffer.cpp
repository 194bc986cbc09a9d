#include "xml/GrowingBuffer.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace Tovrel {

namespace {

// Small documents stay small; large ones grow by half again each time, so
// that a tree is remapped a few dozen times however large it grows.
constexpr size_t kFirstBytes = 16 * 1024;

size_t PageRounded(size_t bytes)
{
    static const size_t kPage = size_t(::sysconf(_SC_PAGESIZE));
    return (bytes + kPage - 1) / kPage * kPage;
}

} // namespace

GrowingBuffer::~GrowingBuffer()
{
    if (data_)
        ::munmap(data_, capacity_);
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

size_t GrowingBuffer::reserve(size_t bytes)
{
    if (bytes <= capacity_)
        return 0;
    const size_t capacity = PageRounded(std::max({bytes, kFirstBytes, capacity_ + capacity_ / 2}));
    void *grown = data_ ? ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    data_ = static_cast<char *>(grown);
    const size_t added = capacity - capacity_;
    capacity_ = capacity;
    return added;
}

} // namespace Tovrel
