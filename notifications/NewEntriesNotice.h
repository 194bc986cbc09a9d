#pragma once

#include <QList>
#include <QString>

namespace Tovrel {

// An entry a check found new, as its feed gives it.
struct NewEntry {
    QString title;
    QString pubDate; // RFC 2822 when it can be read, as RSS has it
};

// A watched user who has posted since the last check.
struct NewEntries {
    QString name;            // the display name the watch list gives
    QString feed;            // the user's feed: what opening the user lists
    QList<NewEntry> entries; // newest first, as the feed lists them
};

// A user the notice offers to open.
struct NoticeUser {
    QString name; // one line, cut as the notice's lines are
    QString feed;

    bool operator==(const NoticeUser &) const = default;
};

// What one notification says, in plain text, and whom it opens.
struct Notice {
    QString summary;
    QString body;
    // Newest first: activating the notice opens the first; each is offered
    // as a choice of its own.
    QList<NoticeUser> users;
};

// At most this many titles in a notice; a line "…" says there are more.
inline constexpr int kNoticeTitleLines = 3;
// A title or name longer than this is cut, ending in "…".
inline constexpr qsizetype kNoticeLineLength = 100;
// At most this many users are offered to be opened.
inline constexpr int kNoticeUsersOffered = 3;

// The notice of one check, for the users with new entries, given in the
// check's order (the watch list's). Who posted, and the newest titles, one
// a line, every user's newest before anyone's second newest; with several
// users, each title after its user's name.
//
// The users go newest first. The newest is the one whose new entry was
// published last by its date; an entry without a date that can be read is
// older than any dated one. Of users equally new (dated alike, or without
// dates), the later in the check's order is the newer: the check reaches
// it later.
//
// Names and titles are outside text: each becomes one line, its control
// characters and line breaks spaces. No users, an empty notice.
Notice NewEntriesNotice(const QList<NewEntries> &users);

} // namespace Tovrel
