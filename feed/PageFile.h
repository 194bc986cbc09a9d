#pragma once

#include <QString>
#include <QUrl>

namespace Tovrel {

// The page file that carries the body of the entry on display to the entry
// view: "rss_qq.html" in a folder of the user's cache that only the user can
// enter.
QString PageFilePath();
QUrl PageFileUrl();
// Overwrites the page file with the body, UTF-8, nothing added.
void WritePageFile(const QString &body);

} // namespace Tovrel
