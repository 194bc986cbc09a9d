#pragma once

#include <QByteArray>
#include <QString>

// A QQ Zone style RSS 2.0 feed of a given number of entries, pretty-printed
// as such services serve them: the channel holds kLeadingChannelChildren
// elements before its first "item". Each entry has a title, a link, an HTML
// body of Chinese and ASCII text (about 330 bytes; in CDATA for even entries,
// escaped to about 400 bytes for odd ones), a pubDate and a guid. 100 000
// entries come to about 66 MB, under the program's 64 MiB cap on a fetch.
constexpr int kLeadingChannelChildren = 8;

QByteArray GenerateFeed(int entries);

// The title of entry index, as GenerateFeed writes it.
QString EntryTitle(int index);
