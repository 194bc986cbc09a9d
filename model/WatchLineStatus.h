#pragma once

#include <QDateTime>
#include <QString>

namespace Tovrel {

// What a line of the watch view shows of its user beside the line's text,
// which never changes: how many entries are unread, whether the user is
// being checked, why the last check failed and when the checks ask again.
struct WatchLineStatus {
    int unread = 0;
    bool checking = false;
    QString failure;     // empty: the last check did not fail
    QDateTime retryAt{}; // after a failure, when the checks fetch the feed again; invalid: at the next

    bool operator==(const WatchLineStatus &) const = default;

    // What a screen reader says of the line, and its tooltip: "3 篇未读",
    // "上次检查失败：…", "上次检查失败：…，HH:MM 之后再试" (local time), or
    // the count and a failure.
    QString description() const;
};

} // namespace Tovrel
