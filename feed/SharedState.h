#pragma once

#include "feed/Tblog_class.h"
#include "xml/XmlNode.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace Tovrel {

// The state every handler of the main window works on; it lives as long as
// the window. The feed reader and the watch list both work on it, so it is
// kept here, below both.
struct SharedState {
    XmlNode rootNode;    // root element of the feed most recently loaded
    XmlNode channelNode; // its first child, the channel
    QString feedTitle;   // the channel's title
    XmlNode itemNode;    // entry cursor of the listing, then the entry on display
    std::shared_ptr<Tblog_class> currentBlog;
    XmlNode watchNode; // cursor over the watch entries, then the one opened
    // "QQ" for a QQ Zone feed, "rss" for the default feed. Kept up to date
    // as the commands set it; nothing reads it to find an entry, since each
    // line keeps its own entry (listedEntries).
    QString sourceMode;

    // The entry behind each line of the entry list, in line order: a line
    // shows the node the listing put there, whatever was loaded since.
    std::vector<XmlNode> listedEntries;
    // The address of the entry on display, once one has been displayed.
    std::optional<QString> displayedLink;
};

} // namespace Tovrel
