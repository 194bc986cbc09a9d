#pragma once

#include <QString>
#include <QUrl>

namespace Tovrel {

// The page file that carries the body of the entry on display to a view
// that shows entries: "rss_qq-<digest>.html" in a folder of the user's cache
// that only the user can enter. owner names whose page it is (the watch
// list the program's copy reads, and the view): copies of the program on
// different watch lists share the cache, and each shows its own entry.
QString PageFilePath(const QString &owner);
QUrl PageFileUrl(const QString &owner);
// Overwrites owner's page file with the body, UTF-8, nothing added.
void WritePageFile(const QString &owner, const QString &body);

} // namespace Tovrel
