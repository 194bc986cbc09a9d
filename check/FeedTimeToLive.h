#pragma once

#include "xml/XmlNode.h"

#include <chrono>
#include <optional>

namespace Tovrel {

// How long a feed says a copy of it stays good: RSS 2.0's <ttl> (minutes),
// or the syndication module's sy:updatePeriod and sy:updateFrequency (so
// many updates an hour, day, week, month or year), the longer when it
// says both. Read from what its channel (an Atom feed's root) holds before
// its first entry, where feeds write it. Nothing when the feed does not
// say, or says nothing readable as a time.
std::optional<std::chrono::minutes> FeedTimeToLive(const XmlNode &root);

} // namespace Tovrel
