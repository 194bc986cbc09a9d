#pragma once

#include <QString>
#include <QStringView>

namespace Tovrel {

// The rules by which the archive's text is searched, shared by the index,
// the query and the check of what the index found. They are written into
// stores (the index is made by them, and entries leave it by the same
// text), so they change only with a step of the schema.
//
// A text is read as runs of one of three kinds, between separators (spaces
// and control characters): Chinese characters (the Han script), words
// (letters and digits of any other script, with their combining marks),
// and symbols (everything else: punctuation, signs, emoji). Letters are
// compared case-folded.

enum class CharacterKind { Separator, Chinese, Word, Symbol };

CharacterKind KindOf(char32_t character);

// The text with each letter case-folded, one code point for one, so that
// its positions are those of the text.
QString Folded(QStringView text);

// The text of a body given as HTML, as the reader sees it: tags dropped
// (the block-level ones leave a line break, so that the words either side
// stay apart), the contents of scripts, styles and comments dropped,
// character references and the common named entities decoded.
QString PlainTextOf(QStringView html);

// The text the index holds for an entry: its title, and the plain text of
// its body when the body is kept.
QString IndexedText(const QString &title, const QString &bodyHtml);

// The longest word the index keeps whole, in UTF-16 code units: a longer
// one is kept as its beginning.
constexpr qsizetype kMaxWordToken = 64;

// The beginning of a word the index keeps, never cut within a character.
inline QStringView WordToken(QStringView word)
{
    if (word.size() <= kMaxWordToken)
        return word;
    return word.first(word[kMaxWordToken - 1].isHighSurrogate() ? kMaxWordToken - 1 : kMaxWordToken);
}

// Calls token(QStringView) for each token of a folded text, as the index
// keeps it: each word (as WordToken()), each Chinese character, each
// symbol. A run of Chinese characters is found by its characters and then
// checked: the index of single characters is half the size of one of
// pairs, and finds one character with no check at all.
template <typename Emit>
void ForEachToken(QStringView folded, Emit &&token)
{
    qsizetype at = 0;
    const qsizetype size = folded.size();
    const auto widthAt = [&](qsizetype index) {
        return folded[index].isHighSurrogate() && index + 1 < size && folded[index + 1].isLowSurrogate() ? 2 : 1;
    };
    const auto kindAt = [&](qsizetype index, qsizetype width) {
        return KindOf(width == 2 ? QChar::surrogateToUcs4(folded[index], folded[index + 1])
                                 : char32_t(folded[index].unicode()));
    };
    while (at < size) {
        qsizetype width = widthAt(at);
        const CharacterKind kind = kindAt(at, width);
        if (kind == CharacterKind::Separator) {
            at += width;
        } else if (kind == CharacterKind::Word) {
            const qsizetype start = at;
            at += width;
            while (at < size && kindAt(at, width = widthAt(at)) == CharacterKind::Word)
                at += width;
            token(WordToken(folded.mid(start, at - start)));
        } else {
            token(folded.mid(at, width));
            at += width;
        }
    }
}

} // namespace Tovrel
