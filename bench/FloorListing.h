#pragma once

#include <QByteArray>

// The least any listing of these bytes can cost: libxml2 parses them in
// memory, the walk goes channel -> first "item" -> its siblings, and each
// entry's title, link, description and pubDate are copied into strings (the
// titles kept, as a list keeps its lines). The document is freed at the
// end. Returns the number of entries walked.
int FloorListing(const QByteArray &bytes);
