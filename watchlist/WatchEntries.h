#pragma once

#include "xml/XmlNode.h"

#include <QList>
#include <QString>
#include <exception>

namespace Tovrel {

// A text of a watch entry as ChildText reads it, or the error it raised for
// a child that is not plain text: each reader of the list decides what such
// an entry means to it.
struct WatchField {
    QString text;
    std::exception_ptr failure;

    bool readable() const { return !failure; }
    // The text; the error when it could not be read.
    const QString &value() const;
};

// One child of the watch list's root: a watched QQ user, written as
// <qq><Name>display name</Name><num>QQ number</num></qq>; a feed followed by
// its address, <feed><Name>display name</Name><url>address</url></feed>; or
// whatever else stands there (a comment, text, an element lacking a child).
struct WatchEntry {
    XmlNode node;
    WatchField name;   // "Name"
    WatchField number; // "num"
    WatchField url;    // "url"

    // A feed followed by its address rather than a user by number.
    bool isFeed() const;
    // The watch view's line, with no spaces: Name(num), and for a feed
    // Name(host); the error of the first text that cannot be read.
    QString line() const;
    // An entry the background check can fetch: its texts read, a number or,
    // for a feed, an address.
    bool checkable() const;
    // The address of the entry's feed: a user's on the feed service; empty
    // for an entry that is not checkable.
    QString feed(const QString &FeedServiceHost) const;
};

// Reads one child of a watch list's root.
WatchEntry ReadWatchEntry(const XmlNode &node);
// Every child of root in document order, each read once: the one walk of a
// watch list, which the view, the duplicate tests, the check, the export and
// the import all take their entries from.
QList<WatchEntry> WatchEntries(const XmlNode &root);

} // namespace Tovrel
