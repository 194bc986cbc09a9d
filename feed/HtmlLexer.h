#pragma once

#include <QList>
#include <QStringView>

namespace Tovrel {

// One pass over HTML as a browser's tokenizer reads it, enough to tell
// text from tags and to find a tag's attributes: comments, doctypes and
// other "<!" or "<?" constructs are skipped; the content of script, style
// and the other raw-text elements is one token of raw text that no "<"
// within it ends; title and textarea hold text in which "<" starts no tag.
// Every character is looked at a bounded number of times, so the work
// grows with the text, whatever it holds.
class HtmlLexer {
public:
    struct Attribute {
        QStringView name;     // as written
        QStringView value;    // as written: character references left in
        qsizetype valueStart; // where the value is in the text, quotes excluded
    };
    struct Token {
        enum class Kind { Text, RawText, StartTag, EndTag };
        Kind kind = Kind::Text;
        QStringView text;             // a text's characters, references left in; a tag's name
        QList<Attribute> attributes;  // a start tag's
        qsizetype start = 0, end = 0; // where the whole token is in the text
    };

    explicit HtmlLexer(QStringView html) : html_(html) {}

    // The next token; false at the end of the text.
    bool next(Token &token);

private:
    bool tag(Token &token, qsizetype from);
    void attributes(Token &token);
    // The text up to the end tag of the element just started, when it is
    // one whose content is not markup.
    void textOfElement(Token &token, QStringView element);

    QStringView html_;
    qsizetype at_ = 0;
    QStringView textOnlyUntil_; // the element whose end tag ends its text
};

// Whether a tag's name is name, compared without regard to case.
bool IsTag(QStringView tagName, QLatin1String name);

} // namespace Tovrel
