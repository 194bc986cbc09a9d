#pragma once

// Feed documents for the tests.

#include <QByteArray>
#include <QList>
#include <QString>

struct Entry {
    QString title;
    QString link;
    QString description;
    QString pubDate;
};

// An RSS 2.0 document: `leading` channel children (the first the title,
// unless title is null) before the entries. itemsXml is appended as is.
QByteArray RssFeed(const QString &title, const QList<Entry> &entries, int leading = 9, const QByteArray &itemsXml = {});

// count entries named prefix0, prefix1, …, each with its own link, body and date.
QList<Entry> NumberedEntries(const QString &prefix, int count);
