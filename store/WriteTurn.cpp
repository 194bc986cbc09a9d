/*
 * Passes a single turn between two threads, through flags guarded by one mutex.
 */
#include "store/WriteTurn.h"

namespace Tovrel {

WriteTurn::Held WriteTurn::takeForArchive(Length length)
{
    std::unique_lock lock(mutex_);
    // Without windowWaits_ the archive could retake the turn before the woken window gets it.
    free_.wait(lock, [this] { return !held_ && !windowWaits_; });
    held_ = true;
    length_ = length;
    return Held(this);
}

WriteTurn::Held WriteTurn::takeForWindow()
{
    std::unique_lock lock(mutex_);
    // length_ outlasts its turn, so it counts only with held_.
    if (held_ && length_ == Length::Long)
        return {};
    // Meanwhile the archive takes no other turn.
    windowWaits_ = true;
    free_.wait(lock, [this] { return !held_; });
    windowWaits_ = false;
    held_ = true;
    return Held(this);
}

void WriteTurn::give()
{
    {
        const std::lock_guard lock(mutex_);
        held_ = false;
    }
    // Unlocked first, so a woken thread can lock at once.
    free_.notify_all();
}

} // namespace Tovrel
