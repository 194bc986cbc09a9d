#include "store/SearchTerms.h"

#include <algorithm>

namespace Tovrel {

namespace {

// The tokens a query looks up at most: enough to narrow the entries to a
// few, few enough that the index's work stays small for any query.
constexpr qsizetype kMaxTokens = 12;

char32_t CodePointAt(QStringView text, qsizetype at, qsizetype *width)
{
    const QChar unit = text[at];
    if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(unit, text[at + 1]);
    }
    *width = 1;
    return unit.unicode();
}

bool WordBefore(QStringView text, qsizetype at)
{
    if (at == 0)
        return false;
    qsizetype start = at - 1;
    if (text[start].isLowSurrogate() && start > 0 && text[start - 1].isHighSurrogate())
        --start;
    qsizetype width = 0;
    return KindOf(CodePointAt(text, start, &width)) == CharacterKind::Word;
}

// A token as FTS5's query language quotes it; what is quoted is one token
// of the index's tokenizer, never an operator.
QString Quoted(QStringView token)
{
    QString quoted = token.toString();
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

SearchTerms::SearchTerms(const QString &typed)
{
    const QString folded = Folded(QStringView(typed).left(kMaxQueryCharacters));
    qsizetype at = 0;
    while (at < folded.size()) {
        qsizetype width = 0;
        const CharacterKind kind = KindOf(CodePointAt(folded, at, &width));
        if (kind == CharacterKind::Separator) {
            at += width;
            continue;
        }
        const qsizetype start = at;
        at += width;
        while (at < folded.size() && KindOf(CodePointAt(folded, at, &width)) == kind)
            at += width;
        const Term term{kind, folded.sliced(start, at - start)};
        if (std::none_of(terms_.cbegin(), terms_.cend(),
                         [&](const Term &known) { return known.kind == kind && known.text == term.text; }))
            terms_.append(term);
    }

    for (const Term &term : std::as_const(terms_)) {
        if (term.kind == CharacterKind::Word) {
            const QStringView token = WordToken(term.text);
            addToken(Quoted(token) + QStringLiteral(" *"));
            needsCheck_ = needsCheck_ || token.size() < term.text.size();
            continue;
        }
        QList<QStringView> characters;
        for (qsizetype index = 0, width = 0; index < term.text.size(); index += width) {
            CodePointAt(term.text, index, &width);
            characters.append(QStringView(term.text).sliced(index, width));
        }
        for (const QStringView character : characters)
            addToken(Quoted(character));
        // The index finds the characters, not where they stand.
        needsCheck_ = needsCheck_ || characters.size() > 1;
    }
}

void SearchTerms::addToken(const QString &token)
{
    if (tokens_.contains(token))
        return;
    if (tokens_.size() == kMaxTokens)
        needsCheck_ = true;
    else
        tokens_.append(token);
}

QStringList SearchTerms::terms() const
{
    QStringList texts;
    for (const Term &term : terms_)
        texts.append(term.text);
    return texts;
}

QString SearchTerms::matchExpression() const
{
    return tokens_.join(QStringLiteral(" AND "));
}

bool SearchTerms::matches(QStringView folded) const
{
    return std::all_of(terms_.cbegin(), terms_.cend(),
                       [&](const Term &term) { return !occurrences(term, folded, true).isEmpty(); });
}

QList<TextRange> SearchTerms::rangesIn(QStringView text) const
{
    const QString folded = Folded(text);
    QList<TextRange> found;
    for (const Term &term : terms_)
        for (const qsizetype start : occurrences(term, folded, false))
            found.append({start, term.text.size()});
    std::sort(found.begin(), found.end(), [](const TextRange &a, const TextRange &b) { return a.start < b.start; });
    QList<TextRange> joined;
    for (const TextRange &range : found) {
        if (!joined.isEmpty() && range.start <= joined.back().start + joined.back().length) {
            TextRange &last = joined.back();
            last.length = std::max(last.length, range.start + range.length - last.start);
        } else {
            joined.append(range);
        }
    }
    return joined;
}

QList<qsizetype> SearchTerms::occurrences(const Term &term, QStringView folded, bool firstOnly) const
{
    QList<qsizetype> found;
    for (qsizetype at = folded.indexOf(term.text); at >= 0; at = folded.indexOf(term.text, at + 1)) {
        // A word is found only where a word begins.
        if (term.kind == CharacterKind::Word && WordBefore(folded, at))
            continue;
        found.append(at);
        if (firstOnly)
            break;
    }
    return found;
}

} // namespace Tovrel
