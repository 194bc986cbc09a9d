#include "store/PendingChanges.h"

namespace Tovrel {

namespace {

bool SetsRead(MarkChange change)
{
    return change == MarkChange::Read || change == MarkChange::Unread;
}

void Apply(MarkChange change, EntryMarks &marks)
{
    switch (change) {
    case MarkChange::Read: marks.read = true; break;
    case MarkChange::Unread: marks.read = false; break;
    case MarkChange::Star: marks.starred = true; break;
    case MarkChange::Unstar: marks.starred = false; break;
    }
}

// Whether the later change makes the earlier one needless.
bool Replaces(const PendingChanges::Change &later, const PendingChanges::Change &earlier)
{
    using Mark = PendingChanges::Mark;
    using KeyRead = PendingChanges::KeyRead;
    using FeedRead = PendingChanges::FeedRead;
    if (const auto *mark = std::get_if<Mark>(&later)) {
        const auto *before = std::get_if<Mark>(&earlier);
        return before && before->id == mark->id && SetsRead(before->change) == SetsRead(mark->change);
    }
    if (const auto *read = std::get_if<KeyRead>(&later)) {
        const auto *before = std::get_if<KeyRead>(&earlier);
        return before && before->feed == read->feed && before->key == read->key;
    }
    if (const auto *read = std::get_if<FeedRead>(&later)) {
        const auto *before = std::get_if<FeedRead>(&earlier);
        return before && before->feed == read->feed;
    }
    if (const auto *title = std::get_if<PendingChanges::Title>(&later)) {
        const auto *before = std::get_if<PendingChanges::Title>(&earlier);
        return before && before->feed == title->feed;
    }
    return false;
}

} // namespace

QString FeedOf(const PendingChanges::Change &change)
{
    return std::visit([](const auto &made) { return made.feed; }, change);
}

void PendingChanges::add(Change change, qint64 at)
{
    if (auto *recording = std::get_if<Recording>(&change)) {
        // One recording of a feed waits: the entries of the latest first,
        // then those of the one before that it no longer lists.
        for (qsizetype index = 0; index < changes_.size(); ++index) {
            const auto *before = std::get_if<Recording>(&changes_.at(index).change);
            if (!before || before->feed != recording->feed || before->handedOver)
                continue;
            const QSet<KeptKey> listed(recording->keys.cbegin(), recording->keys.cend());
            for (qsizetype entry = 0; entry < before->entries.size(); ++entry) {
                if (!listed.contains(before->keys.at(entry))) {
                    recording->entries.append(before->entries.at(entry));
                    recording->keys.append(before->keys.at(entry));
                }
            }
            changes_.removeAt(index);
            break;
        }
        if (!recording->handedOver && recording->entries.size() > entriesPerFeed_) {
            recording->entries.resize(entriesPerFeed_);
            recording->keys.resize(entriesPerFeed_);
        }
    } else {
        changes_.removeIf([&](const Timed &earlier) { return Replaces(change, earlier.change); });
    }
    changes_.append({std::move(change), at});
}

QSet<QString> PendingChanges::feeds() const
{
    QSet<QString> touched;
    for (const Timed &timed : changes_)
        if (const QString feed = FeedOf(timed.change); !feed.isEmpty())
            touched.insert(feed);
    return touched;
}

bool PendingChanges::touches(const QString &feed) const
{
    return std::any_of(changes_.cbegin(), changes_.cend(),
                       [&](const Timed &timed) { return FeedOf(timed.change) == feed; });
}

bool PendingChanges::handsOver() const
{
    return std::any_of(changes_.cbegin(), changes_.cend(), [](const Timed &timed) {
        const auto *recording = std::get_if<Recording>(&timed.change);
        return recording && recording->handedOver;
    });
}

void PendingChanges::written(quint64 handedOver)
{
    changes_.removeIf([&](const Timed &timed) {
        const auto *recording = std::get_if<Recording>(&timed.change);
        return recording && recording->handedOver == handedOver;
    });
}

void PendingChanges::notWritten(quint64 handedOver)
{
    for (Timed &timed : changes_)
        if (auto *recording = std::get_if<Recording>(&timed.change); recording && recording->handedOver == handedOver)
            recording->handedOver = 0;
}

void PendingChanges::takeBackHandedOver()
{
    for (Timed &timed : changes_)
        if (auto *recording = std::get_if<Recording>(&timed.change))
            recording->handedOver = 0;
}

bool PendingChanges::records(const QString &feed) const
{
    return std::any_of(changes_.cbegin(), changes_.cend(), [&](const Timed &timed) {
        const auto *recording = std::get_if<Recording>(&timed.change);
        return recording && recording->feed == feed;
    });
}

QHash<KeptKey, PendingChanges::EntryState> PendingChanges::applied(const QString &feed, const HeldFeed &held) const
{
    QHash<KeptKey, EntryState> entries;
    entries.reserve(held.entries.size());
    for (auto entry = held.entries.cbegin(); entry != held.entries.cend(); ++entry)
        entries.insert(entry.key(), {entry->id, entry->marks});
    // The marks waiting find their entries by number.
    QHash<EntryId, KeptKey> keyOf;
    if (std::any_of(changes_.cbegin(), changes_.cend(), [&](const Timed &timed) {
            const auto *mark = std::get_if<Mark>(&timed.change);
            return mark && mark->feed == feed;
        })) {
        for (auto entry = held.entries.cbegin(); entry != held.entries.cend(); ++entry)
            keyOf.insert(entry->id, entry.key());
    }
    for (const Timed &timed : changes_) {
        if (FeedOf(timed.change) != feed)
            continue;
        if (const auto *mark = std::get_if<Mark>(&timed.change)) {
            if (const auto key = keyOf.constFind(mark->id); key != keyOf.constEnd())
                Apply(mark->change, entries[*key].marks);
        } else if (const auto *read = std::get_if<KeyRead>(&timed.change)) {
            if (const auto entry = entries.find(read->key); entry != entries.end())
                entry->marks.read = true;
        } else if (std::holds_alternative<FeedRead>(timed.change)) {
            for (EntryState &entry : entries)
                entry.marks.read = true;
        } else if (const auto *recording = std::get_if<Recording>(&timed.change)) {
            entries.reserve(entries.size() + recording->keys.size());
            for (const KeptKey &key : recording->keys)
                if (!entries.contains(key))
                    entries.insert(key, {});
        }
    }
    return entries;
}

EntryMarks PendingChanges::applied(EntryId id, const QString &feed, EntryMarks marks) const
{
    for (const Timed &timed : changes_) {
        if (const auto *mark = std::get_if<Mark>(&timed.change); mark && mark->id == id)
            Apply(mark->change, marks);
        else if (const auto *read = std::get_if<FeedRead>(&timed.change); read && read->feed == feed)
            marks.read = true;
    }
    return marks;
}

int UnreadIn(const QHash<KeptKey, PendingChanges::EntryState> &entries)
{
    int unread = 0;
    for (const PendingChanges::EntryState &entry : entries)
        unread += entry.marks.read ? 0 : 1;
    return unread;
}

} // namespace Tovrel
