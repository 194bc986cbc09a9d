// Feed bytes as a server might send them, read the way the entry list reads
// a feed: the root's name, the channel, its title, then every entry from the
// first "item" on with its four texts. A bad document or an entry the reader
// refuses is an Error, which is the expected answer; anything else the
// sanitizers or libFuzzer catch is a fault.

#include "core/Error.h"
#include "xml/XmlNode.h"
#include "xml/XmlParse.h"

#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>

using namespace Tovrel;

namespace {

// The charset a server's Content-Type may name; the input's length picks one
// so the same bytes are tried with and without a declared charset.
QByteArray transportCharset(size_t size)
{
    static const std::array<QByteArray, 4> charsets = {QByteArray(), "gb2312", "utf-8", "iso-8859-1"};
    return charsets[size % charsets.size()];
}

struct ReadFeed {
    QString rootName;
    QString feedTitle;
    QStringList lines;
    QString lastEntryFields;
};

void readLikeTheListing(const XmlNode &root, ReadFeed &read)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    ReadFeed read;
    try {
        const std::shared_ptr<xmlDoc> document = ParseXml(bytes, QStringLiteral("fuzz.xml"), transportCharset(size));
        readLikeTheListing(XmlNode(document, xmlDocGetRootElement(document.get())), read);
    } catch (const Error &error) {
        if (error.message().isEmpty())
            __builtin_trap(); // the error box would be blank
    }
    return 0;
}
