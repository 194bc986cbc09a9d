#pragma once

#include "feed/Tblog_class.h"
#include "xml/XmlNode.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// The state every handler of the main window works on; it lives as long as
// the window.
struct SharedState {
    XmlNode rootNode;    // root element of the feed most recently loaded
    XmlNode channelNode; // its first child, the channel
    QString feedTitle;   // the channel's title
    XmlNode itemNode;    // entry cursor of the listing, then the entry on display
    std::shared_ptr<Tblog_class> currentBlog;
    XmlNode watchNode;  // cursor over the watch entries, then the one opened
    QString sourceMode; // "QQ" for a QQ Zone feed, "rss" for the default feed

    // The entry behind each line of the entry list, in line order: a line
    // shows the node the listing put there, whatever was loaded since.
    std::vector<XmlNode> listedEntries;
    // The address of the entry on display, once one has been displayed.
    std::optional<QString> displayedLink;
};
