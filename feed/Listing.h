#pragma once

#include "app/SharedState.h"
#include "xml/XmlDocument.h"

class QListWidget;
class QWidget;

// The steps that list a feed just loaded into a document. Start-up and
// opening a watched user run them all through ListFeed; adding a user runs
// them one by one, with its own work in between.

// Takes the document element as rootNode; false when it is not "rss".
bool TakeRssRoot(const XmlDocument &document, SharedState &state);
// Takes the root's first child as the channel, and the channel's title.
void TakeChannel(SharedState &state);
// A new, empty blog record and an empty entry list.
void StartEntryList(SharedState &state, QListWidget *ListBox1);
// Lists itemNode and every node after it: each entry's fields go into
// currentBlog, its title becomes a new last line.
void ListEntryLoop(SharedState &state, QListWidget *ListBox1);

enum class ListingResult { Listed, NotRss };

// Every step, with the caption set to the feed title, "_" and the banner.
ListingResult ListFeed(const XmlDocument &XMLDocument1, SharedState &state, QWidget *window, QListWidget *ListBox1,
                       const QString &banner);
