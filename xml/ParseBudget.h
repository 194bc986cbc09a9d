#pragma once

#include <QHash>
#include <QString>
#include <libxml/parser.h>

namespace Tovrel {

// What a document may grow to while it is parsed. Its tree takes many times
// the memory of its bytes, and an internal entity lets a few bytes stand for
// many elements: unbounded, a small reply could take all the memory there
// is. The budget counts the elements the document holds and the characters
// its entity references add, and stops the parser at the first that passes
// its limit.
class ParseBudget {
public:
    // The limit on the elements of one document. A feed of 100 000 entries,
    // about the most that fits in the largest reply read (64 MiB), holds some
    // 600 000; a million leave room for leaner entries, and their tree stays
    // near the size such a feed's tree takes anyway (a few hundred MB).
    static constexpr qint64 kMaxElements = 1'000'000;
    // Entities in feeds stand for short texts: what they add may come to the
    // document's own size, or to this much when that is less, so that a
    // small document may use them freely. The expanded document is then at
    // most twice its size, not a multiple of it.
    static constexpr qint64 kMinExpansion = 1024 * 1024;

    // Counts what the parser of context reads, for a document of
    // documentBytes; the budget must outlive the parse.
    ParseBudget(xmlParserCtxtPtr context, qint64 documentBytes);
    ParseBudget(const ParseBudget &) = delete;
    ParseBudget &operator=(const ParseBudget &) = delete;

    // Why the parser was stopped; empty while the budget holds.
    const QString &exceeded() const { return exceeded_; }

private:
    struct Expansion {
        qint64 characters = 0;
        qint64 elements = 0;
    };

    static ParseBudget &of(void *context);
    static xmlEntityPtr countedEntity(void *context, const xmlChar *name);
    static void countedElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri,
                               int namespaceCount, const xmlChar **namespaces, int attributeCount, int defaultedCount,
                               const xmlChar **attributes);

    // What a reference to entity adds once fully expanded, references to
    // other entities in its text included.
    Expansion expansionOf(xmlDocPtr document, xmlEntityPtr entity, int depth);
    // Adds to what was spent; false, the parser stopped, once over a limit.
    bool spend(const Expansion &expansion, xmlParserCtxtPtr context);

    xmlParserCtxtPtr document_; // the document's own parser, not an entity's
    qint64 maxExpansion_;
    qint64 expansion_ = 0;
    qint64 elements_ = 0;
    QHash<xmlEntityPtr, Expansion> expansions_;
    QString exceeded_;
};

} // namespace Tovrel
