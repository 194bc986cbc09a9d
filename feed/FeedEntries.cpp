#include "feed/FeedEntries.h"

#include "core/Error.h"

namespace Tovrel {

namespace {

// The text of a child that is plain text; empty otherwise.
QString PlainChildText(const XmlNode &item, QLatin1String name)
{
    try {
        return ChildText(item, name);
    } catch (const Error &) {
        return {};
    }
}

} // namespace

QString EntryKey(const XmlNode &item)
{
    if (QString guid = PlainChildText(item, QLatin1String("guid")); !guid.isEmpty())
        return guid;
    if (QString link = PlainChildText(item, QLatin1String("link")); !link.isEmpty())
        return link;
    // Unit separators keep "ab"+"c" and "a"+"bc" apart.
    return PlainChildText(item, QLatin1String("title")) + QChar(0x1F) + PlainChildText(item, QLatin1String("pubDate"));
}

FeedEntries ReadFeedEntries(const XmlNode &root)
{
    FeedEntries read;
    try {
        if (root.NodeName() != QLatin1String("rss")) {
            read.root =
                root.Text() == kPermissionDenied ? FeedEntries::Root::PermissionDenied : FeedEntries::Root::Other;
            return read;
        }
        read.root = FeedEntries::Root::Rss;
        const XmlNode channel = root.FirstChild();
        if (!channel)
            return read;
        for (XmlNode item = FindChild(channel, QLatin1String("item")); item; item = item.NextSibling())
            read.entries.append({EntryKey(item), ChildText(item, QLatin1String("title"))});
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}

} // namespace Tovrel
