#pragma once

#include "xml/XmlDocument.h"

namespace Tovrel {

// What an import did.
struct ImportCounts {
    int added = 0;          // users and feeds appended to the watch list
    int alreadyWatched = 0; // the list held them already, or the file held them twice
    int unrecognised = 0;   // outlines whose address is no feed's, or names no QQ number
};

// Appends to the watch list the users and feeds a file names, and saves the
// list once. The file is an OPML document, whose outlines (nested ones too)
// name a feed by its address: a user's feed on FeedServiceHost, with a uin
// that is a QQ number (QqNumber), is a <qq> line; any other http or https
// address a <feed> line. Or it is a file in the form of "list.xml", whose
// <qq> and <feed> children are taken as they stand. A line is named by the
// outline's text, else its title, else the number or address. The file is
// read with the limits of every document; one that cannot be read or parsed,
// or a save that fails, changes nothing and raises its error.
ImportCounts ImportWatchList(XmlDocument &XMLDocument2, const QString &fileName, const QString &FeedServiceHost);

} // namespace Tovrel
