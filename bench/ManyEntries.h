#pragma once

#include "store/EntryStore.h"

namespace Tovrel {

// count entries of feed number feed, as a store records them: keys of about
// 60 characters, as the links of QQ Zone entries are, and titles of about
// 20 Chinese characters. Feeds of different numbers share no key.
QList<SeenEntry> ManyEntries(int feed, int count);

} // namespace Tovrel
