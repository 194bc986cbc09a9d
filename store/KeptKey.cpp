#include "store/KeptKey.h"

#include "store/EntryHash.h"

namespace Tovrel {

KeptKey KeepKey(const QString &key)
{
    // Most keys are short: their length in UTF-16 units bounds their UTF-8
    // length at three bytes a unit.
    if (key.size() * 3 <= kKeptKeyBytes || key.toUtf8().size() <= kKeptKeyBytes)
        return {key, std::nullopt};
    qsizetype bytes = 0;
    qsizetype units = 0;
    while (units < key.size()) {
        const bool pair = key[units].isHighSurrogate() && units + 1 < key.size() && key[units + 1].isLowSurrogate();
        const char16_t unit = key[units].unicode();
        const qsizetype width = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (bytes + width > kKeptKeyBytes)
            break;
        bytes += width;
        units += pair ? 2 : 1;
    }
    return {key.left(units), EntryHash(key)};
}

} // namespace Tovrel
