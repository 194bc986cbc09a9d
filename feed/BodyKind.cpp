#include "feed/BodyKind.h"

#include <QByteArray>

namespace Tovrel {

namespace {

constexpr qsizetype kBytesLooked = 4096;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsNameEnd(char c)
{
    return IsSpace(c) || c == '>' || c == '/';
}

// The text a body starts with as single bytes: a byte order mark dropped,
// and UTF-16's zero bytes with it, which leaves the markup's ASCII readable.
QByteArray Head(QByteArrayView bytes)
{
    bytes = bytes.first(std::min(bytes.size(), kBytesLooked));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.sliced(3).toByteArray();
    const bool utf16 = bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE");
    if (!utf16 && !(bytes.size() >= 2 && (bytes[0] == 0 || bytes[1] == 0)))
        return bytes.toByteArray();
    QByteArray narrow;
    for (const char c : bytes.sliced(utf16 ? 2 : 0)) {
        if (c != 0)
            narrow.append(c);
    }
    return narrow;
}

// The name of the first element, after any declaration, comment and
// doctype; empty when the bytes end before one, or start with text.
// doctypeHtml tells whether a doctype named html came first.
QByteArray FirstElement(const QByteArray &head, bool &doctypeHtml)
{
    qsizetype at = 0;
    while (at < head.size()) {
        if (IsSpace(head[at])) {
            ++at;
            continue;
        }
        if (head[at] != '<' || at + 1 >= head.size())
            return {};
        if (head.sliced(at).startsWith("<!--")) {
            const qsizetype end = head.indexOf("-->", at + 4);
            if (end < 0)
                return {};
            at = end + 3;
            continue;
        }
        if (head[at + 1] == '?' || head[at + 1] == '!') {
            const qsizetype end = head.indexOf('>', at);
            if (end < 0)
                return {};
            const QByteArray construct = head.sliced(at, end - at).toLower().simplified();
            if (construct.startsWith("<!doctype html"))
                doctypeHtml = true;
            at = end + 1;
            continue;
        }
        qsizetype nameEnd = at + 1;
        while (nameEnd < head.size() && !IsNameEnd(head[nameEnd]))
            ++nameEnd;
        return head.sliced(at + 1, nameEnd - at - 1).toLower();
    }
    return {};
}

bool IsFeedRoot(const QByteArray &name)
{
    const qsizetype colon = name.indexOf(':');
    const QByteArray local = colon < 0 ? name : name.sliced(colon + 1);
    return local == "rss" || local == "feed" || local == "rdf";
}

// Elements that start pages and never feeds.
bool IsPageElement(const QByteArray &name)
{
    for (const char *element : {"html", "head", "body", "meta", "title", "link", "script", "style"}) {
        if (name == element)
            return true;
    }
    return false;
}

} // namespace

bool IsHtmlPage(QByteArrayView contentType, QByteArrayView firstBytes)
{
    bool doctypeHtml = false;
    const QByteArray element = FirstElement(Head(firstBytes), doctypeHtml);
    if (IsFeedRoot(element))
        return false;
    if (doctypeHtml || IsPageElement(element))
        return true;
    const QByteArray type = contentType.toByteArray().toLower();
    const qsizetype semicolon = type.indexOf(';');
    const QByteArray mediaType = (semicolon < 0 ? type : type.first(semicolon)).trimmed();
    return mediaType == "text/html" || mediaType == "application/xhtml+xml";
}

} // namespace Tovrel
