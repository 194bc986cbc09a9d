#include "store/EntryHash.h"

namespace Tovrel {

qint64 EntryHash(QStringView key)
{
    constexpr quint64 kOffsetBasis = 14695981039346656037ULL;
    constexpr quint64 kPrime = 1099511628211ULL;
    quint64 hash = kOffsetBasis;
    for (const QChar unit : key) {
        hash = (hash ^ (unit.unicode() & 0xffU)) * kPrime;
        hash = (hash ^ (unit.unicode() >> 8)) * kPrime;
    }
    return qint64(hash);
}

} // namespace Tovrel
