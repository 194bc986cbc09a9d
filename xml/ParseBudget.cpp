#include "xml/ParseBudget.h"

#include <cstdlib>
#include <cstring>
#include <libxml/xmlmemory.h>
#include <malloc.h>

namespace Tovrel {

namespace {

// The budget of the parse under way on this thread, if any.
thread_local ParseBudget *current = nullptr;

// A share is taken a mebibyte at a time, so that the parses sharing a
// budget seldom meet on it.
constexpr qint64 kShareStep = 1024 * 1024;

} // namespace

bool SharedParseBudget::take(qint64 bytes)
{
    qint64 spent = spent_.load(std::memory_order_relaxed);
    do {
        if (spent + bytes > maxBytes_)
            return false;
    } while (!spent_.compare_exchange_weak(spent, spent + bytes, std::memory_order_relaxed));
    return true;
}

ParseBudget::~ParseBudget()
{
    if (shared_)
        shared_->giveBack(granted_);
}

void ParseBudget::add(qint64 bytes)
{
    spent_ += bytes;
    if (spent_ > maxBytes_)
        exceeded_ = true;
    if (shared_ && spent_ > granted_ && !exceeded_) {
        const qint64 wanted = (spent_ - granted_ + kShareStep - 1) / kShareStep * kShareStep;
        if (shared_->take(wanted)) {
            granted_ += wanted;
        } else {
            exceeded_ = true;
            sharedRefused_ = true;
        }
    }
}

// libxml2's allocator: the C library's, plus the counting. Blocks are
// counted by the size the C library gave them, on the way in and out.
struct CountingAllocator {
    static void count(const void *block, qint64 sign)
    {
        if (current && block)
            current->add(sign * qint64(malloc_usable_size(const_cast<void *>(block))));
    }
    static void *allocate(size_t size)
    {
        void *block = std::malloc(size);
        count(block, 1);
        return block;
    }
    static void *reallocate(void *block, size_t size)
    {
        count(block, -1);
        void *moved = std::realloc(block, size);
        count(moved ? moved : block, 1);
        return moved;
    }
    static void release(void *block)
    {
        count(block, -1);
        std::free(block);
    }
    static char *duplicate(const char *text)
    {
        const size_t size = std::strlen(text) + 1;
        auto *copy = static_cast<char *>(allocate(size));
        if (copy)
            std::memcpy(copy, text, size);
        return copy;
    }
};

void InstallCountingAllocator()
{
    xmlMemSetup(CountingAllocator::release, CountingAllocator::allocate, CountingAllocator::reallocate,
                CountingAllocator::duplicate);
}

ParseBudget::Spending::Spending(ParseBudget &budget) : previous_(current)
{
    current = &budget;
}

ParseBudget::Spending::~Spending()
{
    current = previous_;
}

} // namespace Tovrel
