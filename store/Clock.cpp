#include "store/Clock.h"

namespace Tovrel {

QDateTime SystemClock()
{
    // In UTC: the store counts in milliseconds since 1970, and a local time
    // would look up the time zone at every recording and mark.
    return QDateTime::currentDateTimeUtc();
}

} // namespace Tovrel
