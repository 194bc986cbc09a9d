#pragma once

#include "xml/XmlNode.h"

#include <QList>
#include <QString>
#include <exception>

namespace Tovrel {

// The reply of the feed service for a user whose blog one may not read.
inline const QString kPermissionDenied = QStringLiteral("对不起，您无权访问该用户的日志");
// What a feed that is no blog of an open space tells the user.
inline const QString kNoOpenSpace = QStringLiteral("请确认对方已开通QQ空间!");

// What tells an entry from the feed's other entries over time: its guid,
// else its link, else its title and publication date together. A field
// that is not plain text counts as missing.
QString EntryKey(const XmlNode &item);

struct FeedEntry {
    QString key;
    QString title;
};

// The entries a feed lists, as the entry list reads them: from the
// channel's first "item" on, every node after it. Reading stops at an
// entry whose title is not plain text, as the listing does.
struct FeedEntries {
    enum class Root { Rss, PermissionDenied, Other };
    Root root = Root::Other;
    QList<FeedEntry> entries;
    std::exception_ptr failure; // what ended the reading early, if anything
};

FeedEntries ReadFeedEntries(const XmlNode &root);

} // namespace Tovrel
