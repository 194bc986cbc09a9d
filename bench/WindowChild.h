#pragma once

#include <QString>

// The measured side of the benchmark, one fresh process per feed: the real
// main window starts against the feed server as the program does (listing
// the feed of entries entries while it is created, then shown, then the
// browser engine started), and once the home page view has loaded it prints
//   "ready <peak resident KiB after the start-up listing, before the engine>".
// Then it answers the driver's commands on its standard input:
//   memory      "memory <peak resident KiB> <resident KiB>" (VmHWM, VmRSS)
//   list        lists the default feed again, as start-up does: "listed <ms>"
//   show LINE   clicks a line of the entry list:
//               "shown <handler ms> <first frame ms> <grab ms>", the time
//               the click handler took, the time from the click until the
//               entry view shows the body's colour, and the median time of
//               one look at the view while waiting for it
//   fill        fills the entry list with fresh lines, one for each entry,
//               and empties it: "filled <fill> <fill painted> <replace>
//               <clear> <clear painted>" in ms (see RunWindowChild)
// A failure answers "failed <reason>".
int RunWindowChild(const QString &serverHost, int entries);
