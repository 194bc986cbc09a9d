/*
 * Reads each child of a root into an entry whose three texts are fetched at once, a read error
 * being stored beside its text instead of thrown. line() goes through value(), which raises the
 * stored error, while checkable() and feed() test readable() and answer false or empty.
 */
#include "watchlist/WatchEntries.h"

#include "core/SiteAddresses.h"
#include "watchlist/FeedAddress.h"

#include <QUrl>

namespace Tovrel {

namespace {

WatchField ReadField(const XmlNode &entry, QLatin1String name)
{
    WatchField field;
    try {
        field.text = ChildText(entry, name);
    } catch (...) {
        field.failure = std::current_exception();
    }
    return field;
}

} // namespace

const QString &WatchField::value() const
{
    if (failure)
        std::rethrow_exception(failure);
    return text;
}

bool WatchEntry::isFeed() const
{
    return node.IsElement() && node.NodeName() == QLatin1String("feed");
}

QString WatchEntry::line() const
{
    if (isFeed())
        return name.value() + QLatin1Char('(') + QUrl(url.value()).host() + QLatin1Char(')');
    return name.value() + QLatin1Char('(') + number.value() + QLatin1Char(')');
}

bool WatchEntry::checkable() const
{
    if (!name.readable())
        return false;
    // The plain text can be used here because readable() has already ruled out a stored error.
    if (isFeed())
        return url.readable() && !NormalizedFeedAddress(url.text).isEmpty();
    return number.readable() && !number.text.isEmpty();
}

QString WatchEntry::feed(const QString &FeedServiceHost) const
{
    if (!checkable())
        return {};
    return isFeed() ? NormalizedFeedAddress(url.text) : FeedAddressFor(FeedServiceHost, number.text);
}

WatchEntry ReadWatchEntry(const XmlNode &node)
{
    // The initialiser is positional, so this order has to match WatchEntry's members.
    return {node, ReadField(node, QLatin1String("Name")), ReadField(node, QLatin1String("num")),
            ReadField(node, QLatin1String("url"))};
}

QList<WatchEntry> WatchEntries(const XmlNode &root)
{
    QList<WatchEntry> entries;
    // Comments and texts are kept too, so an entry's position equals its child's position under
    // root.
    for (XmlNode node = root.FirstChild(); node; node = node.NextSibling())
        entries.append(ReadWatchEntry(node));
    return entries;
}

} // namespace Tovrel
