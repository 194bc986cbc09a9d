#include "store/EntryHash.h"

namespace Tovrel {

namespace {

constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4FULL;

quint64 RotateLeft(quint64 value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

quint64 Round(quint64 accumulated, quint64 block)
{
    return RotateLeft(accumulated + block * kPrime2, 31) * kPrime1;
}

quint64 Finish(quint64 hash)
{
    hash = (hash ^ (hash >> 33)) * 0xFF51AFD7ED558CCDULL;
    hash = (hash ^ (hash >> 33)) * 0xC4CEB9FE1A85EC53ULL;
    return hash ^ (hash >> 33);
}

} // namespace

qint64 EntryHash(QStringView key)
{
    const char16_t *units = key.utf16();
    const qsizetype size = key.size();
    quint64 hash = kPrime1 ^ (quint64(size) * kPrime2);
    qsizetype at = 0;
    for (; at + 4 <= size; at += 4)
        hash = Round(hash,
                     quint64(units[at]) | quint64(units[at + 1]) << 16 | quint64(units[at + 2]) << 32
                         | quint64(units[at + 3]) << 48);
    if (at < size) {
        quint64 last = 0;
        for (int shift = 0; at < size; ++at, shift += 16)
            last |= quint64(units[at]) << shift;
        hash = Round(hash, last);
    }
    return qint64(Finish(hash));
}

} // namespace Tovrel
