#include "Feeds.h"

QByteArray RssFeed(const QString &title, const QList<Entry> &entries, int leading, const QByteArray &itemsXml)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>";
    int written = 0;
    if (!title.isNull()) {
        xml += "<title>" + title.toHtmlEscaped().toUtf8() + "</title>";
        ++written;
    }
    for (; written < leading; ++written)
        xml += "<meta" + QByteArray::number(written) + ">x</meta" + QByteArray::number(written) + ">";
    for (const Entry &entry : entries) {
        xml += "<item><title>" + entry.title.toHtmlEscaped().toUtf8() + "</title><link>"
            + entry.link.toHtmlEscaped().toUtf8() + "</link><description><![CDATA[" + entry.description.toUtf8()
            + "]]></description><pubDate>" + entry.pubDate.toUtf8() + "</pubDate></item>\n";
    }
    xml += itemsXml + "</channel></rss>";
    return xml;
}

QList<Entry> NumberedEntries(const QString &prefix, int count)
{
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        entries.append({prefix + n, QStringLiteral("http://blog.example/") + prefix + n,
                        QStringLiteral("<p>") + prefix + n + QStringLiteral(" 正文</p>"),
                        QStringLiteral("2026-01-0") + n});
    }
    return entries;
}
