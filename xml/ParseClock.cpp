#include "xml/ParseClock.h"

#include <time.h>

namespace Tovrel {

namespace {

constexpr qint64 kBaseNs = 1'000'000'000;
constexpr qint64 kPerMiBNs = 20'000'000;
// The sanitizers make parsing several times slower; an honest document must
// not fail for that.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 kSlowdown = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr qint64 kSlowdown = 4;
#else
constexpr qint64 kSlowdown = 1;
#endif
#else
constexpr qint64 kSlowdown = 1;
#endif

qint64 ThreadNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

ParseClock::Running::Running(ParseClock &clock) : clock_(clock)
{
    clock_.startedNs_ = ThreadNs();
}

ParseClock::Running::~Running()
{
    clock_.spentNs_ += ThreadNs() - clock_.startedNs_;
}

qint64 ParseClock::allowedNs(qint64 bytes) const
{
    return (kBaseNs + bytes * kPerMiBNs / (1024 * 1024)) * kSlowdown;
}

bool ParseClock::over(qint64 bytes) const
{
    return spentNs_ + ThreadNs() - startedNs_ > allowedNs(bytes);
}

} // namespace Tovrel
