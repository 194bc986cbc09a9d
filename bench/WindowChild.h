#pragma once

#include <QString>

// The measured side of the benchmark, one fresh process per feed: the real
// main window starts against the feed server (listing the feed of entries
// entries at start-up) and prints "ready <peak resident KiB>". Then it
// answers the driver's commands on its standard input:
//   list        lists the default feed again, as start-up does: "listed <ms>"
//   show LINE   selects a line of the entry list:            "shown <ms>"
// A failure answers "failed <reason>".
int RunWindowChild(const QString &serverHost, int entries);
