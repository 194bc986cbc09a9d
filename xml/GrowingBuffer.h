#pragma once

#include <QtGlobal>
#include <cstddef>

namespace Tovrel {

// Memory that grows in place: a range of addresses is set aside at once,
// and its pages are made usable as the buffer grows. Growing moves no
// bytes, so a tree of a hundred megabytes never needs room for two copies of
// itself. Freeing it keeps a few megabytes of its pages for the next buffer
// and hands the rest back to the system at once, which the C library's heap
// would keep for itself after a large tree.
class GrowingBuffer {
public:
    GrowingBuffer() = default;
    ~GrowingBuffer();
    GrowingBuffer(GrowingBuffer &&other) noexcept;
    GrowingBuffer &operator=(GrowingBuffer &&other) noexcept;
    GrowingBuffer(const GrowingBuffer &) = delete;
    GrowingBuffer &operator=(const GrowingBuffer &) = delete;

    // The most a buffer may hold: far more than any parse's budget.
    static constexpr size_t kMaxBytes = size_t(1) << 30;

    char *data() { return data_; }
    const char *data() const { return data_; }
    size_t capacity() const { return capacity_; }

    // Makes the capacity at least bytes; the bytes held stay where they are.
    // Returns how much the capacity grew. Throws std::bad_alloc past
    // kMaxBytes, or when the system has no more room. A buffer's contents
    // past what it was given are undefined.
    size_t reserve(size_t bytes) { return bytes <= capacity_ ? 0 : grow(bytes); }

private:
    size_t grow(size_t bytes);

    char *data_ = nullptr;
    size_t capacity_ = 0;
    // The bytes from data_ that may be written: the capacity, or more where
    // the range held a buffer before.
    size_t usable_ = 0;
};

// A growing array of plain records over a GrowingBuffer.
template <typename Record>
class GrowingArray {
public:
    Record &operator[](quint32 index) { return records()[index]; }
    const Record &operator[](quint32 index) const { return records()[index]; }
    quint32 size() const { return size_; }

    // Appends a record; returns the capacity in bytes the array grew by.
    size_t append(const Record &record)
    {
        const size_t grown = buffer_.reserve((size_t(size_) + 1) * sizeof(Record));
        records()[size_++] = record;
        return grown;
    }
    // Drops the last record; its room stays the array's.
    void dropLast() { --size_; }

private:
    Record *records() { return reinterpret_cast<Record *>(buffer_.data()); }
    const Record *records() const { return reinterpret_cast<const Record *>(buffer_.data()); }

    GrowingBuffer buffer_;
    quint32 size_ = 0;
};

} // namespace Tovrel
