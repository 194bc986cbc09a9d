#include "store/SearchText.h"

#include <QStringList>
#include <array>

namespace Tovrel {

namespace {

// Tags that begin or end a block of text: words either side of them are
// not one word.
bool BreaksText(QStringView name)
{
    static const std::array<QLatin1StringView, 24> kBlocks{
        QLatin1StringView("p"),     QLatin1StringView("br"),         QLatin1StringView("div"),
        QLatin1StringView("li"),    QLatin1StringView("ul"),         QLatin1StringView("ol"),
        QLatin1StringView("tr"),    QLatin1StringView("td"),         QLatin1StringView("th"),
        QLatin1StringView("table"), QLatin1StringView("h1"),         QLatin1StringView("h2"),
        QLatin1StringView("h3"),    QLatin1StringView("h4"),         QLatin1StringView("h5"),
        QLatin1StringView("h6"),    QLatin1StringView("hr"),         QLatin1StringView("blockquote"),
        QLatin1StringView("pre"),   QLatin1StringView("section"),    QLatin1StringView("article"),
        QLatin1StringView("img"),   QLatin1StringView("figcaption"), QLatin1StringView("dd")};
    for (const QLatin1StringView block : kBlocks)
        if (name.compare(block, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

struct NamedEntity {
    QLatin1StringView name;
    char16_t character;
};

// The entities that blog bodies use; any other stays as it is written.
constexpr std::array<NamedEntity, 20> kEntities{{
    {QLatin1StringView("amp"), u'&'},    {QLatin1StringView("lt"), u'<'},    {QLatin1StringView("gt"), u'>'},
    {QLatin1StringView("quot"), u'"'},   {QLatin1StringView("apos"), u'\''}, {QLatin1StringView("nbsp"), u'\u00a0'},
    {QLatin1StringView("copy"), u'©'},   {QLatin1StringView("reg"), u'®'},   {QLatin1StringView("hellip"), u'…'},
    {QLatin1StringView("mdash"), u'—'},  {QLatin1StringView("ndash"), u'–'}, {QLatin1StringView("ldquo"), u'“'},
    {QLatin1StringView("rdquo"), u'”'},  {QLatin1StringView("lsquo"), u'‘'}, {QLatin1StringView("rsquo"), u'’'},
    {QLatin1StringView("middot"), u'·'}, {QLatin1StringView("times"), u'×'}, {QLatin1StringView("yen"), u'¥'},
    {QLatin1StringView("laquo"), u'«'},  {QLatin1StringView("raquo"), u'»'},
}};

// Decodes the reference at html[at] ('&'); returns its length, or 0 when
// it is none and the '&' is text.
qsizetype DecodeReference(QStringView html, qsizetype at, QString &text)
{
    const qsizetype end = html.indexOf(QLatin1Char(';'), at + 1);
    // The longest reference decoded: "&#x10FFFF;" or the longest name.
    if (end < 0 || end - at > 10)
        return 0;
    const QStringView name = html.sliced(at + 1, end - at - 1);
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
        const uint value = hex ? name.sliced(2).toUInt(&ok, 16) : name.sliced(1).toUInt(&ok, 10);
        if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        const char32_t character = char32_t(value);
        text.append(QStringView(QChar::fromUcs4(character)));
        return end - at + 1;
    }
    for (const NamedEntity &entity : kEntities)
        if (name == entity.name) {
            text.append(QChar(entity.character));
            return end - at + 1;
        }
    return 0;
}

// Where the element whose content is dropped whole ends: after its end tag,
// or the end of the text.
qsizetype EndOfHidden(QStringView html, qsizetype from, QStringView name)
{
    const QString endTag = QStringLiteral("</") + name.toString();
    const qsizetype end = html.indexOf(endTag, from, Qt::CaseInsensitive);
    if (end < 0)
        return html.size();
    const qsizetype close = html.indexOf(QLatin1Char('>'), end);
    return close < 0 ? html.size() : close + 1;
}

// Where the tag that begins at html[at] ('<') ends: after its '>', quoted
// values within it skipped; the end of the text when it is not closed.
qsizetype EndOfTag(QStringView html, qsizetype at)
{
    QChar quote;
    for (qsizetype index = at + 1; index < html.size(); ++index) {
        const QChar unit = html[index];
        if (!quote.isNull()) {
            if (unit == quote)
                quote = QChar();
        } else if (unit == QLatin1Char('"') || unit == QLatin1Char('\'')) {
            quote = unit;
        } else if (unit == QLatin1Char('>')) {
            return index + 1;
        }
    }
    return html.size();
}

bool StartsTag(QStringView html, qsizetype at)
{
    if (at + 1 >= html.size())
        return false;
    const QChar next = html[at + 1];
    return (next.unicode() < 128 && next.isLetter()) || next == QLatin1Char('/') || next == QLatin1Char('!')
        || next == QLatin1Char('?');
}

} // namespace

CharacterKind KindOf(char32_t character)
{
    switch (QChar::category(character)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate: return CharacterKind::Separator;
    default: break;
    }
    if (QChar::script(character) == QChar::Script_Han)
        return CharacterKind::Chinese;
    if (QChar::isLetterOrNumber(character) || QChar::isMark(character))
        return CharacterKind::Word;
    return CharacterKind::Symbol;
}

QString Folded(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const QChar unit = text[at];
        if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            const char32_t character = QChar::surrogateToUcs4(unit, text[at + 1]);
            const char32_t fold = QChar::toCaseFolded(character);
            folded.append(QStringView(QChar::fromUcs4(QChar::requiresSurrogates(fold) ? fold : character)));
            at += 2;
            continue;
        }
        const char32_t fold = QChar::toCaseFolded(char32_t(unit.unicode()));
        folded.append(QChar::requiresSurrogates(fold) ? unit : QChar(char16_t(fold)));
        ++at;
    }
    return folded;
}

QString PlainTextOf(QStringView html)
{
    QString text;
    text.reserve(html.size());
    qsizetype at = 0;
    while (at < html.size()) {
        const QChar unit = html[at];
        if (unit == QLatin1Char('&')) {
            const qsizetype length = DecodeReference(html, at, text);
            if (length == 0)
                text.append(unit);
            at += length ? length : 1;
            continue;
        }
        if (unit != QLatin1Char('<') || !StartsTag(html, at)) {
            text.append(unit);
            ++at;
            continue;
        }
        if (html.sliced(at).startsWith(QLatin1StringView("<!--"))) {
            const qsizetype end = html.indexOf(QLatin1StringView("-->"), at + 4);
            at = end < 0 ? html.size() : end + 3;
            continue;
        }
        const qsizetype end = EndOfTag(html, at);
        const bool closing = html[at + 1] == QLatin1Char('/');
        qsizetype nameEnd = at + (closing ? 2 : 1);
        while (nameEnd < end && html[nameEnd].unicode() < 128 && html[nameEnd].isLetterOrNumber())
            ++nameEnd;
        const QStringView name = html.sliced(at + (closing ? 2 : 1), nameEnd - at - (closing ? 2 : 1));
        if (!closing
            && (name.compare(QLatin1StringView("script"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1StringView("style"), Qt::CaseInsensitive) == 0)) {
            at = EndOfHidden(html, end, name);
            continue;
        }
        if (BreaksText(name))
            text.append(QLatin1Char('\n'));
        at = end;
    }
    return text;
}

QString IndexedText(const QString &title, const QString &bodyHtml)
{
    return bodyHtml.isEmpty() ? title : title + QLatin1Char('\n') + PlainTextOf(bodyHtml);
}

} // namespace Tovrel
