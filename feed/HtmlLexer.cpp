#include "feed/HtmlLexer.h"

namespace Tovrel {

namespace {

bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Elements whose content a browser reads as text up to their end tag.
bool HoldsOnlyText(QStringView name)
{
    for (const char *element : {"script", "style", "xmp", "iframe", "noembed", "noframes", "title", "textarea"}) {
        if (IsTag(name, QLatin1String(element)))
            return true;
    }
    return false;
}

} // namespace

bool IsTag(QStringView tagName, QLatin1String name)
{
    return tagName.compare(name, Qt::CaseInsensitive) == 0;
}

bool HtmlLexer::next(Token &token)
{
    if (!textOnlyUntil_.isEmpty()) {
        const QStringView element = std::exchange(textOnlyUntil_, {});
        textOfElement(token, element);
        if (token.end > token.start)
            return true;
    }
    qsizetype from = at_;
    while (at_ < html_.size()) {
        const qsizetype open = html_.indexOf(u'<', from);
        if (open < 0 || open + 1 >= html_.size()) {
            token = Token{Token::Kind::Text, html_.sliced(at_), {}, at_, html_.size()};
            at_ = html_.size();
            return true;
        }
        const QChar after = html_[open + 1];
        const bool startTag = IsAsciiLetter(after);
        const bool endTag = after == u'/' && open + 2 < html_.size() && IsAsciiLetter(html_[open + 2]);
        const bool skipped = after == u'!' || after == u'?' || (after == u'/' && !endTag);
        if (!startTag && !endTag && !skipped) {
            from = open + 1; // a "<" that starts nothing is text
            continue;
        }
        if (open > at_) {
            token.kind = Token::Kind::Text;
            token.text = html_.sliced(at_, open - at_);
            token.start = at_;
            token.end = open;
            at_ = open;
            return true;
        }
        if (skipped) {
            // A comment ends at "-->", anything else of "<!", "<?" or "</"
            // at the next ">".
            const bool comment = html_.sliced(open).startsWith(u"<!--");
            const qsizetype close = comment ? html_.indexOf(u"-->", open + 2) : html_.indexOf(u'>', open + 2);
            at_ = from = close < 0 ? html_.size() : close + (comment ? 3 : 1);
            continue;
        }
        return tag(token, open);
    }
    return false;
}

bool HtmlLexer::tag(Token &token, qsizetype from)
{
    const bool end = html_[from + 1] == u'/';
    qsizetype nameEnd = from + (end ? 2 : 1);
    while (nameEnd < html_.size() && !IsSpace(html_[nameEnd]) && html_[nameEnd] != u'/' && html_[nameEnd] != u'>')
        ++nameEnd;
    const qsizetype nameStart = from + (end ? 2 : 1);
    token.kind = end ? Token::Kind::EndTag : Token::Kind::StartTag;
    token.text = html_.sliced(nameStart, nameEnd - nameStart);
    token.start = from;
    at_ = nameEnd;
    attributes(token);
    token.end = at_;
    if (!end && HoldsOnlyText(token.text))
        textOnlyUntil_ = token.text;
    return true;
}

void HtmlLexer::attributes(Token &token)
{
    token.attributes.clear();
    const qsizetype size = html_.size();
    while (at_ < size) {
        while (at_ < size && (IsSpace(html_[at_]) || html_[at_] == u'/'))
            ++at_;
        if (at_ >= size)
            return;
        if (html_[at_] == u'>') {
            ++at_;
            return;
        }
        const qsizetype nameStart = at_++; // a first "=" belongs to the name
        while (at_ < size && !IsSpace(html_[at_]) && html_[at_] != u'/' && html_[at_] != u'>' && html_[at_] != u'=')
            ++at_;
        Attribute attribute{html_.sliced(nameStart, at_ - nameStart), {}, at_};
        qsizetype afterName = at_;
        while (afterName < size && IsSpace(html_[afterName]))
            ++afterName;
        if (afterName < size && html_[afterName] == u'=') {
            at_ = afterName + 1;
            while (at_ < size && IsSpace(html_[at_]))
                ++at_;
            const QChar quote = at_ < size ? html_[at_] : QChar();
            if (quote == u'"' || quote == u'\'') {
                const qsizetype close = html_.indexOf(quote, at_ + 1);
                const qsizetype valueEnd = close < 0 ? size : close;
                attribute.valueStart = at_ + 1;
                attribute.value = html_.sliced(at_ + 1, valueEnd - at_ - 1);
                at_ = close < 0 ? size : close + 1;
            } else {
                attribute.valueStart = at_;
                while (at_ < size && !IsSpace(html_[at_]) && html_[at_] != u'>')
                    ++at_;
                attribute.value = html_.sliced(attribute.valueStart, at_ - attribute.valueStart);
            }
        }
        token.attributes.append(attribute);
    }
}

void HtmlLexer::textOfElement(Token &token, QStringView element)
{
    const bool escapable = IsTag(element, QLatin1String("title")) || IsTag(element, QLatin1String("textarea"));
    qsizetype end = at_;
    for (;;) {
        end = html_.indexOf(u"</", end);
        if (end < 0) {
            end = html_.size();
            break;
        }
        const qsizetype afterName = end + 2 + element.size();
        const bool ends = afterName <= html_.size()
            && html_.sliced(end + 2, element.size()).compare(element, Qt::CaseInsensitive) == 0
            && (afterName == html_.size() || IsSpace(html_[afterName]) || html_[afterName] == u'/'
                || html_[afterName] == u'>');
        if (ends)
            break;
        end += 2;
    }
    token.kind = escapable ? Token::Kind::Text : Token::Kind::RawText;
    token.text = html_.sliced(at_, end - at_);
    token.attributes.clear();
    token.start = at_;
    token.end = end;
    at_ = end;
}

} // namespace Tovrel
