#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace Tovrel {

// The period of the timer that LatenessUntil fires.
inline constexpr std::chrono::milliseconds kLatencyTick{10};

// Runs the event loop, a timer firing every kLatencyTick, until done()
// holds at a firing; then how late each firing came, in milliseconds: the
// time since the firing before, less the period. Whatever the loop does
// between two firings delays the second as it delays the user's input.
// Nothing when done() does not hold within patience.
std::optional<std::vector<double>> LatenessUntil(const std::function<bool()> &done, std::chrono::milliseconds patience);

} // namespace Tovrel
