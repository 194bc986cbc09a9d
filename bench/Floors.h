#pragma once

#include <QByteArray>
#include <QString>

// The least work that lists a feed's entries from the same bytes, each in
// its own way. Every floor but reading the file reads the four fields of
// every entry into strings of its own, as the listing must, and returns the
// number of entries found.
enum class Floor {
    ReadFile,     // the bytes from the file, nothing more
    LibxmlDom,    // libxml2's tree, blank text left out, fed a window at a time as the program feeds it
    LibxmlReader, // libxml2's streaming xmlTextReader: no tree at all
    Pugixml,      // pugixml's in-place tree
};

const char *FloorName(Floor floor);
int ListWith(Floor floor, const QByteArray &bytes, const QString &path);
