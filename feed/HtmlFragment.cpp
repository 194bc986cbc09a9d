#include "feed/HtmlFragment.h"

#include "feed/HtmlLexer.h"

#include <libxml/HTMLparser.h>

namespace Tovrel {

namespace {

// Tags between which a browser breaks the line, so that their texts do not
// run into one word.
bool BreaksText(QStringView tagName)
{
    for (const char *tag : {"br", "p", "div", "li", "tr", "td", "th", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote",
                            "pre", "hr", "img"}) {
        if (IsTag(tagName, QLatin1String(tag)))
            return true;
    }
    return false;
}

// The longest reference read, "&" and ";" included: HTML's named ones are
// shorter, and a numeric one longer stands for no character.
constexpr qsizetype kLongestReference = 12;

// The character a reference at the start of text stands for, and how long
// the reference is; none for a reference this reading does not know.
std::pair<char32_t, qsizetype> Reference(QStringView text)
{
    const qsizetype end = text.first(std::min(text.size(), kLongestReference)).indexOf(u';');
    if (end < 2)
        return {0, 0};
    const QStringView name = text.sliced(1, end - 1);
    if (name.startsWith(u'#')) {
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        bool ok = false;
        const uint code = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {0, 0};
        return {char32_t(code), end + 1};
    }
    if (name == QLatin1String("apos")) // XML's, which HTML 4 lacks
        return {U'\'', end + 1};
    const QByteArray ascii = name.toLatin1();
    const htmlEntityDesc *entity = htmlEntityLookup(reinterpret_cast<const xmlChar *>(ascii.constData()));
    if (!entity)
        return {0, 0};
    return {char32_t(entity->value), end + 1};
}

bool IsSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\u00A0' || c == U'\u3000';
}

class TextCollector {
public:
    explicit TextCollector(qsizetype maxLength) : maxLength_(maxLength) {}

    bool full() const { return text_.size() >= maxLength_; }
    void breakText() { space_ = !text_.isEmpty(); }
    void add(QStringView text)
    {
        for (qsizetype at = 0; at < text.size() && !full();) {
            char32_t c = text[at].unicode();
            qsizetype length = 1;
            if (c == U'&') {
                const auto [character, referenceLength] = Reference(text.sliced(at));
                if (referenceLength) {
                    c = character;
                    length = referenceLength;
                }
            } else if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[at], text[at + 1]);
                length = 2;
            }
            at += length;
            if (IsSpace(c)) {
                space_ = !text_.isEmpty();
                continue;
            }
            if (std::exchange(space_, false))
                text_.append(u' ');
            text_.append(QStringView(QChar::fromUcs4(c)));
        }
    }
    QString take()
    {
        if (text_.size() > maxLength_)
            text_.truncate(text_[maxLength_ - 1].isHighSurrogate() ? maxLength_ - 1 : maxLength_);
        return std::move(text_);
    }

private:
    qsizetype maxLength_;
    QString text_;
    bool space_ = false;
};

bool IsLinkAttribute(QStringView name)
{
    return name.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("src"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString HtmlTextStart(QStringView html, qsizetype maxLength)
{
    TextCollector text(maxLength);
    HtmlLexer lexer(html);
    HtmlLexer::Token token;
    while (!text.full() && lexer.next(token)) {
        if (token.kind == HtmlLexer::Token::Kind::Text)
            text.add(token.text);
        else if (token.kind != HtmlLexer::Token::Kind::RawText && BreaksText(token.text))
            text.breakText();
    }
    return text.take();
}

QString WithReferencesRead(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype amp = text.indexOf(u'&', at);
        if (amp < 0) {
            out.append(text.sliced(at));
            break;
        }
        out.append(text.sliced(at, amp - at));
        const auto [character, length] = Reference(text.sliced(amp));
        if (length) {
            const char32_t characters[] = {character};
            out.append(QString::fromUcs4(characters, 1));
            at = amp + length;
        } else {
            out.append(u'&');
            at = amp + 1;
        }
    }
    return out;
}

QString WithLinksResolved(QStringView html, const QUrl &base)
{
    if (!base.isValid() || base.isRelative())
        return html.toString();
    QString out;
    out.reserve(html.size());
    qsizetype copied = 0;
    HtmlLexer lexer(html);
    HtmlLexer::Token token;
    while (lexer.next(token)) {
        if (token.kind != HtmlLexer::Token::Kind::StartTag)
            continue;
        for (const HtmlLexer::Attribute &attribute : std::as_const(token.attributes)) {
            if (!IsLinkAttribute(attribute.name) || attribute.value.isEmpty())
                continue;
            const QString link = attribute.value.toString();
            const QString resolved = ResolvedLink(link, base);
            if (resolved == link)
                continue;
            out.append(html.sliced(copied, attribute.valueStart - copied));
            // Neither quote may end the value early, whichever it is in.
            out.append(QString(resolved).replace(u'"', QLatin1String("%22")).replace(u'\'', QLatin1String("%27")));
            copied = attribute.valueStart + attribute.value.size();
        }
    }
    out.append(html.sliced(copied));
    return out;
}

QString ResolvedLink(const QString &link, const QUrl &base)
{
    const QString trimmed = link.trimmed();
    // A link within the page itself means the page it is shown in.
    if (trimmed.isEmpty() || trimmed.startsWith(u'#') || !base.isValid() || base.isRelative())
        return trimmed;
    const QUrl url(trimmed);
    if (!url.isValid() || !url.isRelative())
        return trimmed;
    return base.resolved(url).toString(QUrl::FullyEncoded);
}

} // namespace Tovrel
