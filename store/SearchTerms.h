#pragma once

#include "store/SearchText.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Tovrel {

// A stretch of a text, in its UTF-16 code units.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

// What the user typed into the archive's search, as the search
// understands it: text, never query syntax. Each run of Chinese characters
// must stand in the entry somewhere, each word must begin a word there
// (case aside), each run of symbols must stand there as typed; all of them
// at once, in any order. Only the first kMaxQueryCharacters characters
// count.
class SearchTerms {
public:
    static constexpr qsizetype kMaxQueryCharacters = 200;

    explicit SearchTerms(const QString &typed = {});

    // Nothing to search for: every entry is found.
    bool isEmpty() const { return terms_.isEmpty(); }
    // The terms, folded, in the order typed.
    QStringList terms() const;
    // The full-text index's query that finds every entry that matches, and
    // no others unless needsCheck().
    QString matchExpression() const;
    // Whether what the index finds must be checked with matches(): where
    // it has no token for a term whole (two Chinese characters or symbols
    // or more, a word longer than the index keeps, or more tokens than the
    // query looks up).
    bool needsCheck() const { return needsCheck_; }
    // Whether a folded text holds every term.
    bool matches(QStringView folded) const;
    // Where the terms stand in a text, in order, overlapping ones joined:
    // for drawing them highlighted.
    QList<TextRange> rangesIn(QStringView text) const;

private:
    struct Term {
        CharacterKind kind;
        QString text; // folded
    };

    void addToken(const QString &token);
    QList<qsizetype> occurrences(const Term &term, QStringView folded, bool firstOnly) const;

    QList<Term> terms_;
    QStringList tokens_; // what the index is asked for, each as a quoted string of its query
    bool needsCheck_ = false;
};

} // namespace Tovrel
