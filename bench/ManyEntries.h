#pragma once

#include "store/EntryStore.h"

namespace Tovrel {

// count entries of feed number feed, as a store records them: keys of about
// 60 characters, as the links of QQ Zone entries are, and titles of about
// 20 Chinese characters. Feeds of different numbers share no key.
QList<SeenEntry> ManyEntries(int feed, int count);

// The same entries as the archive keeps them: each with a link, a date
// and a body of about bodyBytes of Chinese HTML, paragraphs of everyday
// words drawn as often as blogs use them (a few hundred common words, the
// commonest far more often, now and then a Latin word or a number), the
// same for a feed on every run.
QList<SeenEntry> ManyArchivedEntries(int feed, int count, int bodyBytes = 400);

} // namespace Tovrel
