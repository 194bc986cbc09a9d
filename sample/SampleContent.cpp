/*
 * Serves a fixed set of documents from memory. The constructor reads every file of the embedded
 * tree, puts the service's address into it and keeps it twice under the same name: as the bytes to
 * send, in the encoding the document declares, and as decoded text. Plain lookups copy the bytes;
 * an entry page is made anew at each call, by parsing the feed's text and filling an HTML template
 * with what was found. Nothing changes after construction, and a document that cannot be labelled
 * or encoded stops construction with an exception.
 */
#include "SampleContent.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <stdexcept>

namespace {

const QString kRoot = QStringLiteral(":/content/");

bool DeclaresGb2312(const QString &text)
{
    // Anchored at the start of the text, and [^>]* keeps the match inside the declaration itself,
    // so an "encoding=" further down does not count.
    static const QRegularExpression kDeclaration(QStringLiteral(R"(^<\?xml[^>]*\sencoding\s*=\s*["']gb2312["'])"),
                                                 QRegularExpression::CaseInsensitiveOption);
    return kDeclaration.match(text).hasMatch();
}

// GB18030 encodes every character of GB2312 with GB2312's own two bytes
// (rows A1-A9 for symbols, B0-F7 for hanzi); anything else it encodes would
// not be GB2312, so it is refused rather than sent under a false label.
QByteArray ToGb2312(const QString &text, const QString &name)
{
    QStringEncoder gb18030("GB18030");
    QByteArray bytes;
    // Characters go one by one, so that the one refused can be named. U+4E2D gives D6 D0 and is
    // kept; U+4E02 gives 81 40, whose lead is outside both ranges, and throws. A four-byte form
    // leaves lead and trail 0, which fails too, as does either half of a surrogate pair.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            bytes += char(ch.unicode());
            continue;
        }
        const QByteArray pair = gb18030.encode(QStringView(&ch, 1));
        const auto lead = pair.size() == 2 ? uchar(pair[0]) : 0;
        const auto trail = pair.size() == 2 ? uchar(pair[1]) : 0;
        const bool inGb2312 = !ch.isSurrogate() && ((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7))
            && trail >= 0xA1 && trail <= 0xFE;
        if (!inGb2312)
            throw std::runtime_error(QStringLiteral("%1 holds U+%2, which GB2312 lacks")
                                         .arg(name)
                                         .arg(ch.unicode(), 4, 16, QLatin1Char('0'))
                                         .toStdString());
        bytes += pair;
    }
    return bytes;
}

QByteArray ContentTypeOf(const QString &name, bool gb2312)
{
    if (name.endsWith(QLatin1String(".xml")))
        return gb2312 ? "text/xml; charset=gb2312" : "text/xml; charset=utf-8";
    if (name.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (name.endsWith(QLatin1String(".css")))
        return "text/css; charset=utf-8";
    if (name.endsWith(QLatin1String(".svg")))
        return "image/svg+xml";
    // Documents are read as text: a binary one would be spoilt on the way.
    throw std::runtime_error(QStringLiteral("%1: not a kind of document the service sends").arg(name).toStdString());
}

struct FeedEntry {
    QString blogTitle;
    QString title;
    QString pubDate;
    QString description;
};

// Entry n (from 1) of an RSS text; the blog title is the channel's first.
std::optional<FeedEntry> ReadEntry(const QString &feed, int n)
{
    QXmlStreamReader xml(feed);
    FeedEntry entry;
    int item = 0;
    // Runs on until the item after the wanted one opens: for n = 2 the third item makes the count
    // 3 and ends the loop. Malformed XML also ends it, since atEnd() is true after an error; an
    // entry already begun is then returned with what was read.
    while (!xml.atEnd() && item <= n) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("item"))
            ++item;
        else if (item == 0 && name == QLatin1String("title") && entry.blogTitle.isEmpty())
            entry.blogTitle = xml.readElementText();
        else if (item == n && name == QLatin1String("title"))
            entry.title = xml.readElementText();
        else if (item == n && name == QLatin1String("pubDate"))
            entry.pubDate = xml.readElementText();
        else if (item == n && name == QLatin1String("description"))
            entry.description = xml.readElementText();
    }
    // A feed with fewer than n items has no such entry. Numbers below 1 need their own test: for n
    // = 0 the count is never below n, and the channel's own fields would pass for an entry.
    if (item < n || n < 1)
        return std::nullopt;
    return entry;
}

} // namespace

SampleContent::SampleContent(const QString &address)
{
    QDirIterator files(kRoot, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // ":/content/site/index.html" is kept as "site/index.html".
        const QString name = path.mid(kRoot.size());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("cannot read %1").arg(path).toStdString());
        QString text = QString::fromUtf8(file.readAll());
        // Done before the encoding, so that the bytes and the text both hold the address.
        text.replace(QLatin1String("@SERVICE@"), address);
        const bool gb2312 = DeclaresGb2312(text);
        documents_.insert(name, {ContentTypeOf(name, gb2312), gb2312 ? ToGb2312(text, name) : text.toUtf8()});
        texts_.insert(name, text);
    }
}

std::optional<SampleContent::Document> SampleContent::find(const QString &name) const
{
    const auto found = documents_.constFind(name);
    if (found == documents_.cend())
        return std::nullopt;
    return *found;
}

std::optional<SampleContent::Document> SampleContent::entryPage(const QString &feedName, int n) const
{
    if (!texts_.contains(feedName))
        return std::nullopt;
    // Parsed from the decoded text, as the stored body may be in GB2312.
    const std::optional<FeedEntry> entry = ReadEntry(texts_.value(feedName), n);
    if (!entry)
        return std::nullopt;
    QString page = texts_.value(QStringLiteral("entry.html"));
    // The description goes in as the HTML it is, the other fields escaped. It goes in last, so a
    // placeholder that happens to stand in it is left alone.
    page.replace(QLatin1String("@BLOG@"), entry->blogTitle.toHtmlEscaped())
        .replace(QLatin1String("@TITLE@"), entry->title.toHtmlEscaped())
        .replace(QLatin1String("@DATE@"), entry->pubDate.toHtmlEscaped())
        .replace(QLatin1String("@BODY@"), entry->description);
    return Document{"text/html; charset=utf-8", page.toUtf8()};
}
