#pragma once

#include <QString>
#include <optional>

namespace Tovrel {

// The measured side of the benchmark: the real main window in a process of
// its own, started against the feed server as the program starts: created
// (which lists the default feed, of entries entries) and shown; with the
// engine, the browser engine started once the window is drawn, and the home
// page loaded. It keeps its read state in store when one is given, and
// none otherwise; it never checks the watched users unless told. Then it
// prints "ready" and answers the driver's commands on its standard input:
//   list        lists the default feed again, as start-up does: "listed <ms>"
//   open LINE   clicks a line of the watch view, which lists that user's
//               feed: "opened <ms>", the time the click handler took
//   check       checks every watched user, as F5 does, and waits for the
//               check to end, a timer firing every kLatencyTick meanwhile
//               (LoopLatency.h): "checked <ms> <firings> <max lateness ms>
//               <99th percentile lateness ms> <notifications sent>
//               <watch lines bold> <watch lines with a description>"
//   show LINE   clicks a line of the entry list:
//               "shown <handler ms> <first frame ms> <look ms>", the time the
//               click handler took, the time from the click until the entry
//               view shows the body's colour, and the median time of one
//               look at the view while waiting for it
//   fill        fills the entry list with fresh lines, one for each entry,
//               replaces them and empties it, each call timed alone:
//               "filled <fill ms> <replace ms> <clear ms>"; the listing is
//               put back after
// A failure answers "failed <reason>".
int RunWindowChild(const QString &serverHost, int entries, bool engine, const std::optional<QString> &store);

} // namespace Tovrel
