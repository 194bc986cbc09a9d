#pragma once

#include "store/KeptKey.h"

#include <QList>
#include <QStringView>
#include <optional>
#include <vector>

namespace Tovrel {

// The keys of the entries a recording gives, to be found among every entry
// the store holds of their feed: looked up by the text as SQLite holds it,
// so that no copy is made of the many keys read. A key given more than
// once is found where it is first given.
class ListedKeys {
public:
    // The keys must outlive the table.
    explicit ListedKeys(const QList<KeptKey> &keys);

    // The first position the key is given at; -1 where it is not given.
    qsizetype find(QStringView text, std::optional<qint64> longHash) const;
    // The first position the key at a position is given at.
    qsizetype first(qsizetype position) const { return first_[size_t(position)]; }

private:
    size_t slotOf(QStringView text, std::optional<qint64> longHash) const;

    const QList<KeptKey> &keys_;
    std::vector<qsizetype> slots_; // a position, or -1; as many as a power of two
    std::vector<qsizetype> first_;
};

} // namespace Tovrel
