#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Tovrel {

// A watched user who has posted since the last check.
struct NewEntries {
    QString name;       // the display name the watch list gives
    QStringList titles; // the new entries' titles, newest first
};

// What one notification says, in plain text.
struct Notice {
    QString summary;
    QString body;
};

// At most this many titles in a notice; a line "…" says there are more.
inline constexpr int kNoticeTitleLines = 3;
// A title or name longer than this is cut, ending in "…".
inline constexpr qsizetype kNoticeLineLength = 100;

// The notice of one check, for the users with new entries: who posted, and
// the newest titles, one a line, every user's newest before anyone's second
// newest. Names and titles are outside text: each becomes one line, its
// control characters and line breaks spaces. No users, an empty notice.
Notice NewEntriesNotice(const QList<NewEntries> &users);

} // namespace Tovrel
