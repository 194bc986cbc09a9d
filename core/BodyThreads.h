#pragma once

#include <functional>
#include <future>

namespace Tovrel {

// Threads that work on nothing but one body at a time (BodyWorker), kept
// once a body's work has returned for the next body's: making a thread
// costs more than parsing a small feed, and a check of many such feeds
// would spend more of the window's time making threads than anything
// else. At most this many wait for work; a thread whose work returns while
// as many wait ends.
inline constexpr int kSpareBodyThreads = 8;

// Runs work on a thread that does nothing else until it returns: one that
// waits for work, else a new one. The future is ready once work has
// returned, and its thread then waits for the next work, if it is kept.
std::future<void> RunOnBodyThread(std::function<void()> work);

} // namespace Tovrel
