#pragma once

#include "store/EntryQueries.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <variant>

namespace Tovrel {

// The changes the store has not written yet, in the order they were made,
// until they are written: those it could not write (another copy of the
// program kept it busy, the disk refused), the recordings the archive's
// thread writes, and what was made of their feeds after them. The store's
// answers meanwhile are what they would be with them written. A change to
// what an earlier change changed takes its place, so that what waits grows
// only with the entries and feeds the user touches; a feed's recordings
// waiting to be handed over are one, of its entries at most.
class PendingChanges {
public:
    struct Mark {
        MarkChange change;
        EntryId id;
        QString feed; // the entry's feed, where it could be read
    };
    struct KeyRead {
        QString feed;
        KeptKey key;
    };
    struct FeedRead {
        QString feed;
    };
    struct Recording {
        QString feed;
        QList<SeenEntry> entries;
        QList<KeptKey> keys; // of the entries, in their order
        // The number the archive's thread writes it under; 0 while it is
        // not handed over.
        quint64 handedOver = 0;
    };
    struct Title {
        QString feed;
        QString title;
    };
    using Change = std::variant<Mark, KeyRead, FeedRead, Recording, Title>;
    struct Timed {
        Change change;
        qint64 at; // when it was made, in milliseconds since 1970 UTC
    };

    // An entry of a feed with the changes applied: 0 for one that is only
    // in a recording waiting.
    struct EntryState {
        EntryId id = 0;
        EntryMarks marks;
    };

    explicit PendingChanges(int entriesPerFeed) : entriesPerFeed_(entriesPerFeed) {}

    bool isEmpty() const { return changes_.isEmpty(); }
    void add(Change change, qint64 at);
    QList<Timed> take() { return std::exchange(changes_, {}); }
    // Puts back, before any made since, changes that could not be written.
    void putBack(QList<Timed> changes) { changes_ = std::move(changes) + changes_; }

    // The feeds the changes touch, where they are known.
    QSet<QString> feeds() const;
    // Whether a change of the feed waits.
    bool touches(const QString &feed) const;
    // Whether a recording of the feed waits.
    bool records(const QString &feed) const;
    // Whether a recording handed over waits.
    bool handsOver() const;
    // The recording handed over under a number, written now: it is no
    // longer waiting.
    void written(quint64 handedOver);
    // The recording handed over under a number was not written: it waits
    // to be handed over again.
    void notWritten(quint64 handedOver);
    // Every recording handed over waits to be handed over again, as the
    // thread they were handed to has gone.
    void takeBackHandedOver();
    // A feed's entries as the store holds them, with the changes applied.
    QHash<KeptKey, EntryState> applied(const QString &feed, const HeldFeed &held) const;
    // An entry's marks as the store holds them, with the changes applied.
    EntryMarks applied(EntryId id, const QString &feed, EntryMarks marks) const;

private:
    QList<Timed> changes_;
    int entriesPerFeed_;
};

int UnreadIn(const QHash<KeptKey, PendingChanges::EntryState> &entries);
// The feed a change is of; empty for a mark of an entry whose feed could
// not be read.
QString FeedOf(const PendingChanges::Change &change);

} // namespace Tovrel
