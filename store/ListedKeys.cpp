/*
 * An open-addressing hash table over the positions of a key list: the constructor fills it, and
 * find() walks the same probe path from the same slotOf().
 */
#include "store/ListedKeys.h"

#include <QHashFunctions>
#include <bit>

namespace Tovrel {

ListedKeys::ListedKeys(const QList<KeptKey> &keys) : keys_(keys), first_(size_t(keys.size()))
{
    // At most half full, so that a key not given is told at once.
    slots_.assign(std::bit_ceil(size_t(keys.size()) * 2 + 1), -1);
    // Three keys get 8 slots; an empty list gets one free slot, which ends any find().
    for (qsizetype position = 0; position < keys.size(); ++position) {
        const KeptKey &key = keys.at(position);
        size_t slot = slotOf(key.text, key.longHash);
        while (slots_[slot] >= 0 && keys.at(slots_[slot]) != key)
            slot = (slot + 1) & (slots_.size() - 1);
        if (slots_[slot] < 0)
            slots_[slot] = position;
        // Keys A, B, A give 0, 1, 0.
        first_[size_t(position)] = slots_[slot];
    }
}

qsizetype ListedKeys::find(QStringView text, std::optional<qint64> longHash) const
{
    for (size_t slot = slotOf(text, longHash); slots_[slot] >= 0; slot = (slot + 1) & (slots_.size() - 1)) {
        const KeptKey &key = keys_.at(slots_[slot]);
        if (key.longHash == longHash && key.text == text)
            return slots_[slot];
    }
    return -1;
}

size_t ListedKeys::slotOf(QStringView text, std::optional<qint64> longHash) const
{
    // The mask works as a modulo because the slot count is a power of two.
    return qHashMulti(0, text, longHash.value_or(0)) & (slots_.size() - 1);
}

} // namespace Tovrel
