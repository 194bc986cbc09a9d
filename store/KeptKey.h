#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace Tovrel {

// The most of an entry's key the store keeps, in UTF-8 bytes: the guids
// and links of real feeds are shorter, and a key of any length kept whole
// would cost its length on every row, in pages of their own.
constexpr qsizetype kKeptKeyBytes = 256;

// An entry's key as the store keeps it: a key of up to kKeptKeyBytes
// whole; a longer one as its beginning (cut between characters) and the
// EntryHash of the whole key. Two keys are one entry's when both are kept
// alike.
struct KeptKey {
    QString text;
    std::optional<qint64> longHash;

    friend bool operator==(const KeptKey &, const KeptKey &) = default;
};

KeptKey KeepKey(const QString &key);

inline size_t qHash(const KeptKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.longHash.value_or(0));
}

} // namespace Tovrel
