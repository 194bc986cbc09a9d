#pragma once

#include <QtGlobal>
#include <atomic>

namespace Tovrel {

// What several parses under way at once may take in memory together: each
// parse's budget takes its share from it as it grows, a mebibyte at a time,
// and gives it back once the parse is over. Any thread may share it.
class SharedParseBudget {
public:
    explicit SharedParseBudget(qint64 maxBytes) : maxBytes_(maxBytes) {}
    SharedParseBudget(const SharedParseBudget &) = delete;
    SharedParseBudget &operator=(const SharedParseBudget &) = delete;

    qint64 maxBytes() const { return maxBytes_; }
    // What the parses under way hold now.
    qint64 spent() const { return spent_.load(std::memory_order_relaxed); }

private:
    friend class ParseBudget;
    // False, taking nothing, when bytes more would pass the limit.
    bool take(qint64 bytes);
    void giveBack(qint64 bytes) { spent_.fetch_sub(bytes, std::memory_order_relaxed); }

    const qint64 maxBytes_;
    std::atomic<qint64> spent_{0};
};

// What the parse of one document may take in memory. A document's tree takes
// many times the memory of its bytes, and how many depends on what it holds
// (elements, text, comments, attributes, entity expansions…), so the budget
// counts none of them: it counts the bytes the tree takes as it grows, and
// what libxml2 itself allocates while the document is parsed, and the parse
// stops once they pass the limit. One rule, whatever the document is made
// of.
class ParseBudget {
public:
    // The bytes a parse may take. The largest honest feed the fetch admits,
    // 64 MiB of some 100 000 entries, takes about 100 MiB as a tree; this
    // leaves it a margin, while a document built to blow up stops well short
    // of exhausting the machine.
    static constexpr qint64 kMaxBytes = 160 * 1024 * 1024;

    // shared, when given, is the budget of the parses under way beside this
    // one, which must outlive it.
    explicit ParseBudget(qint64 maxBytes = kMaxBytes, SharedParseBudget *shared = nullptr)
        : maxBytes_(maxBytes), shared_(shared)
    {
    }
    ~ParseBudget();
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

    // Counts bytes the tree took outside libxml2.
    void charge(qint64 bytes) { add(bytes); }

    // Once spent, spent for good: a stopped parser gives back its buffers,
    // which must not let it go on.
    bool exceeded() const { return exceeded_; }
    // Exceeded because the shared budget had no share left to give.
    bool sharedRefused() const { return sharedRefused_; }
    qint64 spent() const { return spent_; }
    qint64 maxBytes() const { return maxBytes_; }
    const SharedParseBudget *shared() const { return shared_; }

private:
    friend struct CountingAllocator;

    void add(qint64 bytes);

    qint64 maxBytes_;
    SharedParseBudget *shared_;
    qint64 spent_ = 0;
    qint64 granted_ = 0; // taken from shared_
    bool exceeded_ = false;
    bool sharedRefused_ = false;
};

// Routes libxml2's allocations through the counting that ParseBudget reads.
// Called once, before libxml2 is used.
void InstallCountingAllocator();

} // namespace Tovrel
