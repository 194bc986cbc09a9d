#pragma once

#include <QDateTime>
#include <functional>

namespace Tovrel {

// Where the store takes the time from: the system's clock in the program,
// a fixed one in the tests.
using Clock = std::function<QDateTime()>;

QDateTime SystemClock();

} // namespace Tovrel
