#pragma once

#include "feed/Tblog_class.h"
#include "xml/XmlNode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>

namespace Tovrel {

// The reply of the feed service for a user whose blog one may not read.
inline const QString kPermissionDenied = QStringLiteral("对不起，您无权访问该用户的日志");
// What a feed that is no blog of an open space tells the user.
inline const QString kNoOpenSpace = QStringLiteral("请确认对方已开通QQ空间!");

// Whether a reply's root is the service's refusal to show a user's entries:
// an element holding kPermissionDenied alone. Any other root, whatever it
// holds, is not.
bool IsPermissionDenied(const XmlNode &root);

// What tells an entry from the feed's other entries over time: its guid,
// else its link, else its title and publication date together. A field
// that is not plain text counts as missing.
QString EntryKey(const XmlNode &item);

// An entry as the entry list reads it: its key and title. Its link,
// description and pubDate are checked to be plain text as it is read, and
// read from the document when asked: most entries of a long feed are never
// shown, and a listing keeps no more of each entry than this.
struct FeedEntry {
    XmlNode item;
    QString key;
    QString title;
    bool hasDescription = false; // a description that is not empty

    QString link() const;
    QString description() const;
    QString pubDate() const;
};

// A feed's entries: from the channel's first "item" on, every node after it,
// each read as the entry list lists it. Reading stops at the first entry
// with a title, link, description or pubDate that is not plain text, or at
// the one past kMaxFeedEntries; the entries before it stay, and failure
// holds the error, as the window would show it.
struct FeedEntries {
    enum class Root { Rss, PermissionDenied, Other };
    Root root = Root::Other;
    QString title; // the channel's, when it is plain text
    QList<FeedEntry> entries;
    std::exception_ptr failure;

    QStringList titles() const;
    void rethrowFailure() const
    {
        if (failure)
            std::rethrow_exception(failure);
    }
};

// The most entries a feed is read for. The largest honest feed a reply may
// hold, 64 MiB, has some 100 000; a document whose entities multiply a few
// entries into millions is cut here, so that what a listing keeps is bounded
// whatever the document.
inline constexpr qsizetype kMaxFeedEntries = 200'000;

// The one reading of a feed's entries, from first and every node after it.
// When a blog record is given, each entry's fields go into it in turn, so
// that it holds the last entry's (those read of an entry the reading
// stopped at, and the one before's after them).
FeedEntries ReadEntriesFrom(const XmlNode &first, Tblog_class *blog = nullptr);
// A whole feed document's entries, its root told apart: what the background
// check reads.
FeedEntries ReadFeedEntries(const XmlNode &root);

} // namespace Tovrel
