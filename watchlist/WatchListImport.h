#pragma once

#include "xml/XmlDocument.h"

namespace Tovrel {

// What an import did.
struct ImportCounts {
    int added = 0;          // users appended to the watch list
    int alreadyWatched = 0; // numbers the list held already, or the file held twice
    int foreign = 0;        // feed addresses that are not QQ Zone blogs
};

// Appends to the watch list the users a file names, and saves the list once.
// The file is an OPML document, whose outlines (nested ones too) name a
// user by a feed address on FeedServiceHost with a uin, or a file in the
// form of "list.xml", whose <qq> children do by their num. A user is named
// by the outline's text, else its title, else the number. The file is read
// with the limits of every document; one that cannot be read or parsed, or a
// save that fails, changes nothing and raises its error.
ImportCounts ImportWatchList(XmlDocument &XMLDocument2, const QString &fileName, const QString &FeedServiceHost);

} // namespace Tovrel
