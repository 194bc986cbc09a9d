#pragma once

#include <QtGlobal>

namespace Tovrel {

// How much the store keeps: the caller's to choose, the tests' to make
// small.
struct StoreLimits {
    // The entries kept of each feed: the newest by first-seen; starred ones
    // are kept besides, and a feed that lists more keeps those it lists.
    int entriesPerFeed = 10000;
    // The store's size in bytes past which bodies give way: the oldest read
    // and unstarred first, then the oldest unread; titles and marks stay.
    qint64 ceilingBytes = qint64(1024) * 1024 * 1024;
    // How long the entries of a feed no longer watched are kept after it
    // stopped being watched (starred ones stay).
    int unwatchedDays = 30;
    // The new entries a recording writes on the caller's thread, at once; a
    // recording of more hands them to the archive's thread, which writes
    // them while the caller goes on.
    int entriesWrittenAtOnce = 2000;
};

} // namespace Tovrel
