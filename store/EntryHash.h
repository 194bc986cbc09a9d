#pragma once

#include <QStringView>

namespace Tovrel {

// The number an entry's key is looked up by: FNV-1a over the key's UTF-16
// code units, little-endian. It is written into stores, so it never
// changes. Two keys of one feed that share it share a read mark; among a
// million keys the odds of that are below one in ten million.
qint64 EntryHash(QStringView key);

} // namespace Tovrel
