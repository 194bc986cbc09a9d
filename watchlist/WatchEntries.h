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

// One child of the watch list's root: a watched user, written as
// <qq><Name>display name</Name><num>QQ number</num></qq>, or whatever else
// stands there (a comment, text, an element lacking a child).
struct WatchEntry {
    XmlNode node;
    WatchField name;   // "Name"
    WatchField number; // "num"

    // The watch view's line, Name(num) with no spaces; the error of the
    // first of the two that cannot be read.
    QString line() const;
    // A user the background check can fetch: both texts read, a number.
    bool checkable() const { return name.readable() && number.readable() && !number.text.isEmpty(); }
};

// Reads one child of a watch list's root.
WatchEntry ReadWatchEntry(const XmlNode &node);
// Every child of root in document order, each read once: the one walk of a
// watch list, which the view, the duplicate test, the check, the export and
// the import all take their entries from.
QList<WatchEntry> WatchEntries(const XmlNode &root);

} // namespace Tovrel
