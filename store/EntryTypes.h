#pragma once

#include "store/SearchTerms.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace Tovrel {

// An entry's number in the store: given as the store first sees it, so
// that a later entry has a larger one; never 0.
using EntryId = qint64;

// What an entry holds besides its key and title, as its feed gives it.
struct EntryTexts {
    QString link;
    QString published; // the publication date as the feed writes it
    QString body;      // the description (HTML); empty: none given
};

// An entry as its feed lists it. The key is what tells it from the feed's
// other entries over time: its guid, else its link, else its title and
// publication date together. The other texts are read only when the store
// needs them (an entry it has not seen, or has no body of): a feed listed
// again is mostly entries known, whose bodies it would be a waste to read.
struct SeenEntry {
    SeenEntry() = default;
    SeenEntry(QString entryKey, QString entryTitle, std::function<EntryTexts()> entryTexts = {},
              bool entryHasBody = true)
        : key(std::move(entryKey)), title(std::move(entryTitle)), texts(std::move(entryTexts)),
          hasBody(texts && entryHasBody)
    {
    }
    // An entry whose texts are at hand.
    SeenEntry(QString entryKey, QString entryTitle, QString link, QString published = {}, QString body = {})
        : SeenEntry(
            std::move(entryKey), std::move(entryTitle),
            [texts = EntryTexts{std::move(link), std::move(published), body}] { return texts; }, !body.isEmpty())
    {
    }

    EntryTexts readTexts() const { return texts ? texts() : EntryTexts{}; }

    QString key;
    QString title;
    // None: a caller that lists titles alone keeps marks, not an archive.
    std::function<EntryTexts()> texts;
    // Whether the texts hold a body: told without reading them, so that an
    // entry whose feed gives none is not read again at every recording.
    bool hasBody = false;
};

// What recording a feed's entries found.
struct RecordedFeed {
    bool firstTime = false; // the feed had never been recorded before: its entries all start unread
    QStringList newKeys;    // the keys this recording saw first, in the order given
    QList<bool> unread;     // for each entry given, in order: not read yet
    QList<bool> starred;    // and starred
    // For each entry given, in order, its number; 0 for a new entry the
    // store could not write yet (another copy of the program kept it busy):
    // a later recording gives it, and meanwhile it is marked by its key.
    QList<EntryId> ids;
    int unreadCount = 0; // the feed's unread entries in the store, after the recording
    // Not 0 for a recording of many new entries, which the store writes on
    // the archive's thread: their numbers are 0 until it has, and then come
    // with this number (EntryStore::onRecordingWritten).
    quint64 writing = 0;
    // The recording's answer is still to come, with its number (writing):
    // the lists are empty meanwhile (EntryStore::Answer::MayFollow).
    bool answerFollows = false;
};

struct EntryMarks {
    bool read = false;
    bool starred = false;
    friend bool operator==(const EntryMarks &, const EntryMarks &) = default;
};

// What the caller redraws after marking an entry: the entry's marks and its
// feed's unread count. Both empty for an entry the store does not hold.
struct MarkAnswer {
    bool found = false;
    EntryMarks marks;
    int unreadCount = 0;
};

enum class BodyState {
    NotYetFetched, // no recording has given it yet
    Kept,
    Cut,         // kept cut at kMaxBodyBytes
    NoLongerKept // dropped to keep the store under its ceiling
};

// An entry as the archive lists it.
struct ArchiveLine {
    EntryId id = 0;
    QString feed;
    QString feedTitle; // the feed's title as last seen
    QString title;
    QString published; // the publication date as the feed writes it
    QDateTime firstSeen;
    EntryMarks marks;
};

// An entry whole, as the archive shows it.
struct ArchivedEntry {
    ArchiveLine line;
    QString link;
    BodyState bodyState = BodyState::NotYetFetched;
    QString body;
};

enum class FeedScope {
    All,
    One,      // the feed ArchiveQuery::feed
    Unwatched // the feeds no longer watched
};

// What the archive lists: the entries that match the text (SearchTerms),
// of the feeds chosen, unread or starred only if asked.
struct ArchiveQuery {
    QString text;
    FeedScope scope = FeedScope::All;
    QString feed;
    bool unreadOnly = false;
    bool starredOnly = false;
};

// A page of the archive, newest first. next is where the following page
// begins (pass it as before); 0 when there is none. A page may hold fewer
// lines than asked for, none even, with a next: a search that checks each
// entry found checks a bounded number a page, so that each page comes at
// once.
struct ArchivePage {
    QList<ArchiveLine> lines;
    EntryId next = 0;
    SearchTerms terms; // the text as the search understood it, for highlighting
};

// What a conditional fetch of a feed sends: the validators its last answer
// gave.
struct FetchValidators {
    QString etag;
    QString lastModified;
    friend bool operator==(const FetchValidators &, const FetchValidators &) = default;
};

} // namespace Tovrel
