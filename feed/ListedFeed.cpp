#include "feed/ListedFeed.h"

#include "core/Error.h"
#include "feed/HtmlFragment.h"
#include "xml/XmlBuilder.h"

#include <QCoreApplication>
#include <optional>

namespace Tovrel {

namespace {

struct ListedFeedText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::ListedFeed)
};

const QString kAtom = QStringLiteral("http://www.w3.org/2005/Atom");
const QString kAtom03 = QStringLiteral("http://purl.org/atom/ns#");
const QString kRdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString kContent = QStringLiteral("http://purl.org/rss/1.0/modules/content/");
const QString kDublinCore = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString kXml = QStringLiteral("http://www.w3.org/XML/1998/namespace");
constexpr qsizetype kUntitledLength = 40;

struct Entry {
    QString title; // plain text
    QString link;
    QString description; // HTML
    QString pubDate;
    QString guid;
};

// The base address of what element holds: its own xml:base resolved
// against the one around it.
QUrl BaseOf(const XmlNode &element, const QUrl &outer)
{
    const QString base = element.AttributeNS(kXml, QStringLiteral("base")).trimmed();
    return base.isEmpty() ? outer : outer.resolved(QUrl(base));
}

// Keeps the first of elements of one name: feeds that repeat one mean the
// first.
void TakeFirst(std::optional<QString> &field, const QString &text)
{
    if (!field)
        field = text;
}

QString Plain(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

// The text of a child, whatever markup it holds.
QString ChildAllText(const XmlNode &node, QLatin1String name)
{
    const XmlNode child = FindChild(node, name);
    return child ? child.AllText().trimmed() : QString();
}

template <typename Visit>
void ForEachElement(const XmlNode &parent, Visit visit)
{
    for (XmlNode child = parent.FirstChild(); child; child = child.NextSibling()) {
        if (child.IsElement())
            visit(child);
    }
}

void Finish(Entry &entry)
{
    if (entry.title.isEmpty())
        entry.title = HtmlTextStart(entry.description, kUntitledLength);
    if (entry.title.isEmpty())
        entry.title = entry.link;
    if (entry.guid.isEmpty())
        entry.guid = entry.link;
}

// An RSS item of any version: its fields are in its own namespace (none
// for 2.0, RSS 1.0's for RDF), beside content:encoded and dc:date.
Entry ReadRssItem(const XmlNode &item, const QUrl &outerBase)
{
    const QUrl base = BaseOf(item, outerBase);
    const QString own = item.NamespaceURI();
    std::optional<QString> title, link, description, encoded, pubDate, date, guid;
    QUrl linkBase = base, descriptionBase = base, encodedBase = base;
    ForEachElement(item, [&](const XmlNode &child) {
        const QString space = child.NamespaceURI();
        const QString name = child.LocalName();
        if (space == own) {
            if (name == QLatin1String("title"))
                TakeFirst(title, child.AllText());
            else if (name == QLatin1String("link") && !link) {
                link = child.AllText();
                linkBase = BaseOf(child, base);
            } else if (name == QLatin1String("description") && !description) {
                description = child.AllText();
                descriptionBase = BaseOf(child, base);
            } else if (name == QLatin1String("pubDate"))
                TakeFirst(pubDate, child.AllText());
            else if (name == QLatin1String("guid"))
                TakeFirst(guid, child.AllText());
        } else if (space == kContent && name == QLatin1String("encoded") && !encoded) {
            encoded = child.AllText();
            encodedBase = BaseOf(child, base);
        } else if (space == kDublinCore && name == QLatin1String("date")) {
            TakeFirst(date, child.AllText());
        }
    });
    Entry entry;
    entry.title = Plain(title);
    entry.link = ResolvedLink(Plain(link), linkBase);
    const bool hasEncoded = encoded && !encoded->trimmed().isEmpty();
    entry.description = WithLinksResolved(hasEncoded ? *encoded : description.value_or(QString()),
                                          hasEncoded ? encodedBase : descriptionBase);
    entry.pubDate = Plain(pubDate ? pubDate : date);
    entry.guid = Plain(guid);
    if (entry.guid.isEmpty())
        entry.guid = item.AttributeNS(kRdf, QStringLiteral("about")).trimmed();
    Finish(entry);
    return entry;
}

// An Atom text construct as HTML: text escaped, html as it is, xhtml the
// markup inside its div. Out-of-line content and other types give nothing.
std::optional<QString> AtomHtml(const XmlNode &construct)
{
    if (!construct.Attribute(QStringLiteral("src")).isEmpty())
        return std::nullopt;
    const QString type = construct.Attribute(QStringLiteral("type")).trimmed().toLower();
    if (type.isEmpty() || type == QLatin1String("text") || type == QLatin1String("text/plain"))
        return construct.AllText().toHtmlEscaped();
    if (type == QLatin1String("html") || type == QLatin1String("text/html"))
        return construct.AllText();
    if (type == QLatin1String("xhtml") || type == QLatin1String("application/xhtml+xml")) {
        XmlNode div = construct.FirstChild();
        while (div && !div.IsElement())
            div = div.NextSibling();
        return div ? div.InnerXml() : QString();
    }
    if (type.startsWith(QLatin1String("text/")))
        return construct.AllText().toHtmlEscaped();
    return std::nullopt;
}

// An Atom text construct as plain text.
QString AtomText(const XmlNode &construct)
{
    const QString type = construct.Attribute(QStringLiteral("type")).trimmed().toLower();
    if (type == QLatin1String("html") || type == QLatin1String("text/html"))
        return HtmlTextStart(construct.AllText(), std::numeric_limits<qsizetype>::max());
    return construct.AllText().simplified();
}

// The address an Atom element's links give: its alternate link, else its
// first.
class AtomLinks {
public:
    void see(const XmlNode &link, const QUrl &base)
    {
        const QString rel = link.Attribute(QStringLiteral("rel")).trimmed();
        const bool alternate = rel.isEmpty() || rel == QLatin1String("alternate");
        if (alternate ? alternate_ : first_)
            return;
        const QString href = ResolvedLink(link.Attribute(QStringLiteral("href")), BaseOf(link, base));
        if (alternate)
            alternate_ = href;
        if (!first_)
            first_ = href;
    }
    QString address() const { return alternate_.value_or(first_.value_or(QString())); }

private:
    std::optional<QString> alternate_, first_;
};

Entry ReadAtomEntry(const XmlNode &atomEntry, const QUrl &outerBase)
{
    const QUrl base = BaseOf(atomEntry, outerBase);
    const QString own = atomEntry.NamespaceURI();
    std::optional<QString> title, content, summary, published, updated, id;
    QUrl contentBase = base, summaryBase = base;
    AtomLinks links;
    ForEachElement(atomEntry, [&](const XmlNode &child) {
        if (child.NamespaceURI() != own)
            return;
        const QString name = child.LocalName();
        if (name == QLatin1String("title"))
            TakeFirst(title, AtomText(child));
        else if (name == QLatin1String("link"))
            links.see(child, base);
        else if (name == QLatin1String("content") && !content) {
            content = AtomHtml(child);
            contentBase = BaseOf(child, base);
        } else if (name == QLatin1String("summary") && !summary) {
            summary = AtomHtml(child);
            summaryBase = BaseOf(child, base);
        } else if (name == QLatin1String("published") || name == QLatin1String("issued"))
            TakeFirst(published, child.AllText());
        else if (name == QLatin1String("updated") || name == QLatin1String("modified"))
            TakeFirst(updated, child.AllText());
        else if (name == QLatin1String("id"))
            TakeFirst(id, child.AllText());
    });
    Entry entry;
    entry.title = Plain(title);
    entry.link = links.address();
    const bool hasContent = content && !content->trimmed().isEmpty();
    entry.description =
        WithLinksResolved(hasContent ? *content : summary.value_or(QString()), hasContent ? contentBase : summaryBase);
    entry.pubDate = Plain(published ? published : updated);
    entry.guid = Plain(id);
    Finish(entry);
    return entry;
}

class ListedFeedBuilder {
public:
    void channel(const QString &title, const QString &link)
    {
        builder_.startElement(QStringLiteral("rss"), {}, {{QStringLiteral("version"), {}, QStringLiteral("2.0")}});
        builder_.startElement(QStringLiteral("channel"));
        field(QStringLiteral("title"), title);
        field(QStringLiteral("link"), link);
    }
    void item(const Entry &entry)
    {
        builder_.startElement(QStringLiteral("item"));
        field(QStringLiteral("title"), entry.title);
        field(QStringLiteral("link"), entry.link);
        field(QStringLiteral("description"), entry.description);
        field(QStringLiteral("pubDate"), entry.pubDate);
        if (!entry.guid.isEmpty())
            field(QStringLiteral("guid"), entry.guid);
        builder_.endElement();
    }
    XmlNode finish()
    {
        builder_.endElement();
        builder_.endElement();
        return builder_.finish();
    }

private:
    void field(const QString &name, const QString &text)
    {
        builder_.startElement(name);
        if (!text.isEmpty())
            builder_.addText(text);
        builder_.endElement();
    }

    XmlBuilder builder_;
};

XmlNode ListedRss(const XmlNode &root, const QUrl &address)
{
    const XmlNode channel = FindChild(root, QLatin1String("channel"));
    if (!channel)
        throw Error(Error::Kind::Content,
                    ListedFeedText::tr("%1 is an RSS feed without a channel: it has no entries to show.")
                        .arg(address.toDisplayString()),
                    address.toDisplayString());
    const QUrl base = BaseOf(channel, BaseOf(root, address));
    ListedFeedBuilder listed;
    listed.channel(ChildAllText(channel, QLatin1String("title")),
                   ResolvedLink(ChildAllText(channel, QLatin1String("link")), base));
    ForEachElement(channel, [&](const XmlNode &child) {
        if (child.LocalName() == QLatin1String("item") && child.NamespaceURI().isEmpty())
            listed.item(ReadRssItem(child, base));
    });
    return listed.finish();
}

// RSS 1.0 and 0.90: the channel and the items beside one another under the
// root, in the channel's namespace.
XmlNode ListedRdf(const XmlNode &root, const QUrl &address)
{
    const QUrl base = BaseOf(root, address);
    XmlNode channel;
    ForEachElement(root, [&](const XmlNode &child) {
        if (!channel && child.LocalName() == QLatin1String("channel"))
            channel = child;
    });
    const QString own = channel ? channel.NamespaceURI() : QString();
    ListedFeedBuilder listed;
    listed.channel(channel ? ChildAllText(channel, QLatin1String("title")) : QString(),
                   channel ? ResolvedLink(ChildAllText(channel, QLatin1String("link")), BaseOf(channel, base))
                           : QString());
    ForEachElement(root, [&](const XmlNode &child) {
        if (child.LocalName() == QLatin1String("item") && child.NamespaceURI() != kRdf
            && (!channel || child.NamespaceURI() == own))
            listed.item(ReadRssItem(child, base));
    });
    return listed.finish();
}

XmlNode ListedAtom(const XmlNode &root, const QUrl &address)
{
    const QUrl base = BaseOf(root, address);
    const QString own = root.NamespaceURI();
    QString title;
    AtomLinks links;
    ForEachElement(root, [&](const XmlNode &child) {
        if (child.NamespaceURI() != own)
            return;
        if (child.LocalName() == QLatin1String("title") && title.isEmpty())
            title = AtomText(child).trimmed();
        else if (child.LocalName() == QLatin1String("link"))
            links.see(child, base);
    });
    ListedFeedBuilder listed;
    listed.channel(title, links.address());
    ForEachElement(root, [&](const XmlNode &child) {
        if (child.NamespaceURI() == own && child.LocalName() == QLatin1String("entry"))
            listed.item(ReadAtomEntry(child, base));
    });
    return listed.finish();
}

Error NotAFeed(const XmlNode &root, const QUrl &address)
{
    const QString where = address.toDisplayString();
    const QString name = root.LocalName();
    if (name.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
        return Error(Error::Kind::Content, ListedFeedText::tr("%1 is a web page, not a feed.").arg(where), where);
    if (name.compare(QLatin1String("opml"), Qt::CaseInsensitive) == 0)
        return Error(Error::Kind::Content,
                     ListedFeedText::tr("%1 is a list of feeds (OPML), not a feed: import it into the watch list "
                                        "to follow the feeds it names.")
                         .arg(where),
                     where);
    return Error(Error::Kind::Content,
                 ListedFeedText::tr("%1 is not a feed: it holds a document named <%2>, which is neither RSS nor Atom.")
                     .arg(where, root.NodeName()),
                 where);
}

} // namespace

XmlNode AsListedFeed(const XmlNode &root, const QUrl &address)
{
    const QString name = root.LocalName();
    const QString space = root.NamespaceURI();
    if (name == QLatin1String("rss") && space.isEmpty())
        return ListedRss(root, address);
    if (name == QLatin1String("RDF") && space == kRdf)
        return ListedRdf(root, address);
    if (name == QLatin1String("feed") && (space == kAtom || space == kAtom03))
        return ListedAtom(root, address);
    throw NotAFeed(root, address);
}

} // namespace Tovrel
