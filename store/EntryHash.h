#pragma once

#include <QStringView>

namespace Tovrel {

// The number an entry's key is looked up by. It is written into stores, so
// it never changes: the key's UTF-16 code units, four to a 64-bit block
// (the first in the lowest bits, the last block filled up with zeros), go
// one block after another through a round of xxHash64's
// (acc = rotl(acc + block * P2, 31) * P1), from acc = P1 ^ (units * P2);
// MurmurHash3's finalizer mixes the end. Each round is one-to-one in acc
// and in the block, so keys of one length that differ differ until the
// end. Two keys of one feed that share the number share a read mark; among
// a million keys the odds of that are below one in ten million.
qint64 EntryHash(QStringView key);

} // namespace Tovrel
