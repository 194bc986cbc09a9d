#pragma once

// The watch list as the tests compare it: every child of the root, in
// order, as "element: Name|num", a feed's as "feed: Name|url".

#include "xml/XmlDocument.h"

#include <QStringList>

inline QStringList WatchEntries(const Tovrel::XmlDocument &document)
{
    QStringList entries;
    for (Tovrel::XmlNode entry = document.DocumentElement().FirstChild(); entry; entry = entry.NextSibling())
        entries << entry.NodeName() + QLatin1String(": ") + Tovrel::ChildText(entry, QStringLiteral("Name"))
                + QLatin1Char('|')
                + Tovrel::ChildText(entry,
                                    entry.NodeName() == QLatin1String("feed") ? QStringLiteral("url")
                                                                              : QStringLiteral("num"));
    return entries;
}

// WatchEntries of the file as it reads back now.
inline QStringList SavedWatchEntries(const QString &path)
{
    Tovrel::XmlDocument saved;
    saved.Open(path);
    return WatchEntries(saved);
}
