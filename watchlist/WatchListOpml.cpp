/*
 * Builds the whole OPML text in memory and only then hands it to WriteFileAtomically, so an error
 * from an unreadable entry comes before any writing starts. Each entry is first turned into a feed
 * address, and one that yields none is skipped.
 */
#include "watchlist/WatchListOpml.h"

#include "core/AtomicFile.h"
#include "core/SiteAddresses.h"
#include "watchlist/FeedAddress.h"
#include "watchlist/WatchList.h"

#include <QCoreApplication>
#include <QLocale>
#include <QXmlStreamWriter>

namespace Tovrel {

namespace {

struct OpmlText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Opml)
};

// OPML dates are RFC 822 dates, in English whatever the user's language.
QString Rfc822(const QDateTime &time)
{
    // GMT is literal text in the format, so the time must be converted to UTC first: 10:30 at two
    // hours ahead is written as 08:30:00 GMT.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

} // namespace

QByteArray WatchListOpml(const XmlDocument &XMLDocument2, const QString &FeedServiceHost, const QDateTime &created)
{
    QByteArray opml;
    QXmlStreamWriter writer(&opml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("opml"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    writer.writeStartElement(QStringLiteral("head"));
    writer.writeTextElement(QStringLiteral("title"), OpmlText::tr("Quenlar Tovrel watch list"));
    writer.writeTextElement(QStringLiteral("dateCreated"), Rfc822(created));
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("body"));
    for (const WatchEntry &entry : WatchEntries(WatchRoot(XMLDocument2))) {
        // value() raises the error of an unreadable number, so the plain text can be used in the
        // last branch. An empty number gives an empty address without asking FeedAddressFor.
        const QString address = entry.isFeed() ? NormalizedFeedAddress(entry.url.value())
            : entry.number.value().isEmpty()   ? QString()
                                               : FeedAddressFor(FeedServiceHost, entry.number.text);
        if (!entry.node.IsElement() || address.isEmpty())
            continue;
        // Read after the test above, so an unreadable name on a skipped entry does not stop the
        // export.
        const QString &name = entry.name.value();
        // The attributes must follow directly, while the writer still has this tag open.
        writer.writeEmptyElement(QStringLiteral("outline"));
        writer.writeAttribute(QStringLiteral("type"), QStringLiteral("rss"));
        writer.writeAttribute(QStringLiteral("text"), name);
        writer.writeAttribute(QStringLiteral("title"), name);
        writer.writeAttribute(QStringLiteral("xmlUrl"), address);
    }
    // Also closes body and opml, which are still open.
    writer.writeEndDocument();
    return opml;
}

void ExportWatchList(const XmlDocument &XMLDocument2, const QString &FeedServiceHost, const QString &fileName)
{
    WriteFileAtomically(fileName, WatchListOpml(XMLDocument2, FeedServiceHost, QDateTime::currentDateTime()));
}

} // namespace Tovrel
