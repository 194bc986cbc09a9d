#pragma once

#include "feed/FeedEntries.h"
#include "feed/SharedState.h"
#include "xml/XmlDocument.h"

#include <functional>

namespace Tovrel {

// The steps that list a feed just loaded into a document. They change the
// shared state and return what the window is to show; the window shows it.
// Start-up and opening a watched user run them all through ListFeed; adding
// a user runs them one by one, with its own work in between.

// Takes the document element as rootNode; false when it is not "rss".
bool TakeRssRoot(const XmlDocument &document, SharedState &state);
// Takes the root's first child as the channel, and the channel's title.
void TakeChannel(SharedState &state);
// A new, empty blog record; no line has an entry yet.
void StartEntryList(SharedState &state);
// Reads itemNode and every node after it (ReadEntriesFrom): each entry's
// fields go into currentBlog, its title is the entry's line.
FeedEntries ListEntryLoop(SharedState &state);

struct FeedListing {
    bool isRss = false;
    QString caption; // the feed title, "_" and the banner
    FeedEntries entries;
};

// Every step, for a command whose caption is the feed title, "_" and the
// banner. Nothing is read past a root other than "rss". replacing, when
// given, runs once the listing is sure to replace the entry list's lines,
// before any entry is read: the window lets go of the lines there, so that
// the texts of a long feed's old lines and of its new ones are never held at
// once.
FeedListing ListFeed(const XmlDocument &XMLDocument1, SharedState &state, const QString &banner,
                     const std::function<void()> &replacing = {});
// The same for a root taken from elsewhere than a document: a feed by
// address, read into the listed shape (AsListedFeed).
FeedListing ListRoot(const XmlNode &root, SharedState &state, const QString &banner,
                     const std::function<void()> &replacing = {});

} // namespace Tovrel
