#include "store/Clock.h"

namespace Tovrel {

QDateTime SystemClock()
{
    return QDateTime::currentDateTime();
}

} // namespace Tovrel
