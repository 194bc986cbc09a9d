#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

namespace Tovrel {

// The turns the window's thread and the archive's take at the store's
// write lock. SQLite lets a writer that finds the lock taken wait by
// sleeping and trying again, which makes it wait longer than the holder
// holds it; within the program the two take turns here instead, and the
// window's thread is let in as soon as the archive's short turn ends. A
// long turn of the archive's (a recording of many entries, one
// transaction) the window does not wait for at all: it keeps its change
// in memory for later.
class WriteTurn {
public:
    enum class Length { Short, Long };

    // A turn taken, given back when this ends.
    class Held {
    public:
        Held() = default;
        explicit Held(WriteTurn *turn) : turn_(turn) {}
        Held(Held &&other) noexcept : turn_(std::exchange(other.turn_, nullptr)) {}
        Held &operator=(Held &&other) noexcept
        {
            std::swap(turn_, other.turn_);
            return *this;
        }
        ~Held()
        {
            if (turn_)
                turn_->give();
        }
        explicit operator bool() const { return turn_ != nullptr; }

    private:
        WriteTurn *turn_ = nullptr;
    };

    // The archive's thread: waits while the window's thread holds a turn
    // or waits for one.
    Held takeForArchive(Length length);
    // The window's thread: waits for the archive's short turn to end; an
    // empty Held while the archive holds a long one.
    Held takeForWindow();

private:
    void give();

    std::mutex mutex_;
    std::condition_variable free_;
    bool held_ = false;
    Length length_ = Length::Short;
    bool windowWaits_ = false;
};

} // namespace Tovrel
