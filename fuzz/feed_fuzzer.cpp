// Feed bytes as a server might send them, parsed as they arrive and read
// the way the entry list reads a feed: the root's name, the channel, its
// title, then every entry from the first "item" on with its four texts. A
// bad document or an entry the reader refuses is an Error, which is the
// expected answer. The bytes arrive cut where the input says (InputPieces);
// wherever the cuts fall, the document must read as it does when it comes
// in the program's own steps, or fail as it does then. And the program's
// own tree must hold what libxml2's tree of the same bytes holds, node for
// node, as the watch list reads it: the same names, namespaces and texts.
// Anything else the sanitizers or libFuzzer catch is a fault, a parse that
// takes longer than libFuzzer allows one input included.

#include "InputPieces.h"
#include "core/Error.h"
#include "xml/ParseBudget.h"
#include "xml/XmlNode.h"
#include "xml/XmlParse.h"

#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

using namespace Tovrel;

namespace {

// The charset a server's Content-Type may name; the input's length picks one
// so the same bytes are tried with and without a declared charset.
QByteArray TransportCharset(size_t size)
{
    static const std::array<QByteArray, 4> kCharsets = {QByteArray(), "gb2312", "utf-8", "iso-8859-1"};
    return kCharsets[size % kCharsets.size()];
}

struct ReadFeed {
    bool failed = false;
    QString rootName;
    QString feedTitle;
    QStringList lines;
    QString lastEntryFields;

    bool operator==(const ReadFeed &) const = default;
};

void ReadLikeTheListing(const XmlNode &root, ReadFeed &read)
{
    // The listing stops at a root other than "rss"; reading on regardless
    // puts every document through the same reads.
    read.rootName = root.NodeName();
    const XmlNode channel = root.FirstChild();
    if (!channel)
        return;
    read.feedTitle = ChildText(channel, QLatin1String("title"));
    for (XmlNode item = FindChild(channel, QLatin1String("item")); item; item = item.NextSibling()) {
        const QString title = ChildText(item, QLatin1String("title"));
        read.lastEntryFields = title;
        for (const char *field : {"link", "description", "pubDate"}) {
            if (const XmlNode text = ChildTextNode(item, QLatin1String(field)))
                read.lastEntryFields += text.Text();
            read.lastEntryFields += ChildText(item, QString::fromLatin1(field)); // as the watch list reads
        }
        read.lines.append(title);
    }
}

ReadFeed ReadParsed(const std::function<XmlNode()> &parse)
{
    ReadFeed read;
    try {
        ReadLikeTheListing(parse(), read);
    } catch (const Error &error) {
        if (error.message().isEmpty())
            __builtin_trap(); // the error box would be blank
        // Which error comes first may depend on the cuts: a document near
        // the parse budget may pass it before or after libxml2 finds it
        // ill-formed. That it fails may not.
        read = ReadFeed();
        read.failed = true;
    }
    return read;
}

// Every node below node, in order: its names, its namespace and, unless an
// element, its text; or the error reading it ends on.
void Written(const XmlNode &node, QString &out)
{
    out += node.NodeName() + QLatin1Char('|') + node.LocalName() + QLatin1Char('|') + node.NamespaceURI();
    if (!node.IsElement())
        out += QLatin1Char('=') + node.Text();
    out += QLatin1Char('(');
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling())
        Written(child, out);
    out += QLatin1Char(')');
}

// The tree of a parse, written out; empty when the parse fails. tooLarge
// tells a failure of the parse's own limits, which the two trees, of
// different sizes, reach at different points.
QString WrittenTree(const std::function<XmlNode()> &parse, bool &tooLarge)
{
    QString out;
    try {
        Written(parse(), out);
    } catch (const Error &error) {
        tooLarge = error.kind() == Error::Kind::TooLarge
            || error.details().detail.contains(QLatin1String("entity reference loop"));
        return QString();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const InputPieces input(data, size);
    const QByteArray charset = TransportCharset(size);
    const ReadFeed cut = ReadParsed([&] {
        DocumentParser parser(QStringLiteral("fuzz.xml"));
        parser.begin(charset);
        for (const QByteArrayView piece : input.pieces())
            parser.take(piece);
        parser.end();
        return parser.documentElement();
    });
    const ReadFeed inSteps =
        ReadParsed([&] { return ParseXml(input.body().toByteArray(), QStringLiteral("fuzz.xml"), charset); });
    if (!(cut == inSteps)) {
        std::fprintf(stderr, "the document reads otherwise when its bytes are cut elsewhere\n");
        __builtin_trap();
    }

    const QByteArray body = input.body().toByteArray();
    bool ownTooLarge = false, libxml2TooLarge = false;
    const QString own = WrittenTree([&] { return ParseXml(body, QStringLiteral("fuzz.xml"), charset); }, ownTooLarge);
    std::shared_ptr<xmlDoc> libxml2Document;
    const QString libxml2 = WrittenTree(
        [&] {
            libxml2Document = ParseEditableXml(body, QStringLiteral("fuzz.xml"), charset);
            return XmlNode(libxml2Document, xmlDocGetRootElement(libxml2Document.get()));
        },
        libxml2TooLarge);
    if (own != libxml2 && !ownTooLarge && !libxml2TooLarge) {
        std::fprintf(stderr, "the program's tree differs from libxml2's:\n%s\n%s\n", qPrintable(own),
                     qPrintable(libxml2));
        __builtin_trap();
    }
    return 0;
}
