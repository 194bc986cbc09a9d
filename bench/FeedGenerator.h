#pragma once

#include <QByteArray>
#include <QString>

namespace Tovrel {

// A QQ Zone style RSS 2.0 feed of a given number of entries, pretty-printed
// as such services serve them: the channel holds eight elements before its
// first "item". Each entry has a title, a link, an HTML body of Chinese and
// ASCII text (about 320 bytes; in CDATA for even entries, escaped to about
// 390 bytes for odd ones), a pubDate and a guid. 100 000 entries come to
// about 65 MB, under the program's 64 MiB cap on a fetch. Each body gives
// its page the entry's own colour (EntryColour).
QByteArray GenerateFeed(int entries);

// The page colour of an entry's body, 0xRRGGBB. Neighbouring entries'
// differ, and none is white or black.
unsigned EntryColour(int index);

// The title of entry index, as GenerateFeed writes it.
QString EntryTitle(int index);

} // namespace Tovrel
