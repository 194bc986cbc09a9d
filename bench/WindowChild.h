#pragma once

#include <QString>

namespace Tovrel {

// The measured side of the benchmark: the real main window in a process of
// its own, started against the feed server as the program starts: created
// (which lists the default feed, of entries entries) and shown; with the
// engine, the browser engine started once the window is drawn, and the home
// page loaded. Then it prints "ready" and answers the driver's commands on
// its standard input:
//   list        lists the default feed again, as start-up does: "listed <ms>"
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
int RunWindowChild(const QString &serverHost, int entries, bool engine);

} // namespace Tovrel
