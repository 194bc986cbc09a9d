#pragma once

#include <QString>

namespace Tovrel {

// What a line of the watch view shows of its user beside the line's text,
// which never changes: how many entries are unread, whether the user is
// being checked, and why the last check failed.
struct WatchLineStatus {
    int unread = 0;
    bool checking = false;
    QString failure; // empty: the last check did not fail

    bool operator==(const WatchLineStatus &) const = default;

    // What a screen reader says of the line, and its tooltip: "3 篇未读",
    // "上次检查失败：…", or both.
    QString description() const;
};

} // namespace Tovrel
