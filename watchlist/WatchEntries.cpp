#include "watchlist/WatchEntries.h"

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

QString WatchEntry::line() const
{
    return name.value() + QLatin1Char('(') + number.value() + QLatin1Char(')');
}

WatchEntry ReadWatchEntry(const XmlNode &node)
{
    return {node, ReadField(node, QLatin1String("Name")), ReadField(node, QLatin1String("num"))};
}

QList<WatchEntry> WatchEntries(const XmlNode &root)
{
    QList<WatchEntry> entries;
    for (XmlNode node = root.FirstChild(); node; node = node.NextSibling())
        entries.append(ReadWatchEntry(node));
    return entries;
}

} // namespace Tovrel
