#pragma once

#include <QString>

namespace Tovrel {

// Text from a feed or a file may run to millions of characters, and laying
// out text costs in proportion to its length: a window caption, a label or a
// list line that long would hold the window up for seconds each time it is
// drawn. What the window shows of such a text is its beginning and its end,
// a few thousand characters joined by "…", far more than any window shows;
// the text itself is kept whole.
inline constexpr qsizetype kMaxShownCharacters = 4000;

QString ShownText(const QString &text);

// A tooltip of outside text (a title, an address, a server's reason
// phrase). Qt guesses whether a tooltip is markup and would render "<img
// src=file:…>" or a table nested to a crash; the text is handed to it
// escaped, as a paragraph that shows the text as it stands.
QString ToolTipText(const QString &text);

} // namespace Tovrel
