#pragma once

#include <QtGlobal>
#include <libxml/parser.h>

namespace Tovrel {

// What the parse of one document may take in memory. A document's tree takes
// many times the memory of its bytes, and how many depends on what it holds
// (elements, text, comments, attributes, entity expansions…), so the budget
// counts none of them: it counts the bytes libxml2 itself allocates while the
// document is parsed, and stops the parser once they pass the limit. One
// rule, whatever the document is made of.
class ParseBudget {
public:
    // The bytes a parse may allocate. The largest honest feed the fetch
    // admits, 64 MiB of some 100 000 entries, takes about 200 MiB as a tree;
    // this leaves it a margin, while a document built to blow up stops well
    // short of exhausting the machine.
    static constexpr qint64 kMaxBytes = 288 * 1024 * 1024;

    explicit ParseBudget(qint64 maxBytes = kMaxBytes) : maxBytes_(maxBytes) {}
    ParseBudget(const ParseBudget &) = delete;
    ParseBudget &operator=(const ParseBudget &) = delete;

    // While one lives, what libxml2 allocates and frees on this thread counts
    // against budget. They nest: parses of several documents take turns on
    // one thread, each in its own scope.
    class Spending {
    public:
        explicit Spending(ParseBudget &budget);
        ~Spending();
        Spending(const Spending &) = delete;
        Spending &operator=(const Spending &) = delete;

    private:
        ParseBudget *previous_;
    };

    // Once spent, spent for good: a stopped parser gives back its buffers,
    // which must not let it go on.
    bool exceeded() const { return exceeded_; }
    qint64 spent() const { return spent_; }
    qint64 maxBytes() const { return maxBytes_; }

    // Makes the parser of context stop at its next step once the budget of
    // the scope it runs in is spent. libxml2 cannot be stopped from within
    // an allocation, so every step that builds part of the tree looks first.
    static void guard(xmlParserCtxtPtr context);

private:
    friend struct CountingAllocator;

    qint64 maxBytes_;
    qint64 spent_ = 0;
    bool exceeded_ = false;
};

// Routes libxml2's allocations through the counting that ParseBudget reads.
// Called once, before libxml2 is used.
void InstallCountingAllocator();

} // namespace Tovrel
