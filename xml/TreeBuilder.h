#pragma once

#include "xml/CompactTree.h"

#include <QByteArrayView>
#include <array>
#include <memory>
#include <span>
#include <vector>

namespace Tovrel {

// Builds a CompactTree from a document's events in their order, the way
// the program has always read documents: text of white space alone is
// dropped, and what it stood between, when two CDATA sections, becomes one
// section, as a saved copy would read back. Each run of text is kept or
// dropped as it ends, so nothing is built only to be taken apart.
class TreeBuilder {
public:
    // The longest text a node may hold, as libxml2 reads texts.
    static constexpr qsizetype kMaxTextBytes = 10'000'000;

    struct Declaration {
        QByteArrayView prefix; // null for the default namespace
        QByteArrayView uri;
    };
    struct AttributeValue {
        QByteArrayView prefix; // null: none
        QByteArrayView localName;
        QByteArrayView uri; // null: no namespace
        QByteArrayView value;
    };

    // budget, when given, is charged with the tree's memory. namesStay: the
    // names given stay where they are, unchanged, until finish(), as
    // libxml2's dictionary keeps them; each is then looked up by its address.
    explicit TreeBuilder(ParseBudget *budget = nullptr, bool namesStay = false);

    // scope tells apart the elements of an entity's text from those around
    // it (see declaredIn). A null uri is no namespace; a prefix with a null
    // uri is one that was not resolved.
    void startElement(QByteArrayView prefix, QByteArrayView localName, QByteArrayView uri,
                      std::span<const Declaration> declarations, std::span<const AttributeValue> attributes,
                      const void *scope = nullptr);
    void endElement();
    // False once the text run passes kMaxTextBytes.
    [[nodiscard]] bool text(QByteArrayView bytes);
    [[nodiscard]] bool cdata(QByteArrayView bytes);
    void comment(QByteArrayView text);
    void processingInstruction(QByteArrayView target, QByteArrayView data);
    void entityReference(QByteArrayView name);

    // Whether an element still open, started in scope and without another
    // scope's element between, declares prefix (null: the default
    // namespace).
    bool declaredIn(QByteArrayView prefix, const void *scope) const;
    // Open elements, the document counted.
    size_t depth() const { return open_.size(); }

    // The tree; the builder is spent.
    std::shared_ptr<const CompactTree> finish();

private:
    struct Open {
        CompactTree::Index element;
        CompactTree::Index lastChild;
        const void *scope;
    };

    CompactTree::Index addChild(const CompactTree::Node &node);
    // Ends the run of text under way: kept as a node, or dropped when it is
    // white space alone.
    void endTextRun();
    quint32 optionalName(QByteArrayView name);
    quint32 nameId(QByteArrayView name);
    // Where the text buffer holds the text of a node appended last, which
    // an element is to hold: where it held the same text for one of the
    // elements ended just before, its own bytes then dropped; else where
    // the node's are. An entry's guid is most often its link.
    quint32 keptOnce(const CompactTree::Node &text);

    struct KnownName {
        const char *data = nullptr;
        qsizetype size = 0;
        quint32 id = 0;
    };

    std::unique_ptr<CompactTree> tree_;
    bool namesStay_;
    // The names met last, by address: a document uses a few names over and
    // over.
    std::array<KnownName, 64> knownNames_{};
    std::vector<Open> open_;
    struct RecentText {
        quint32 offset = 0;
        quint32 length = ~quint32(0); // none yet
    };
    std::array<RecentText, 8> recentTexts_{};
    size_t nextRecent_ = 0;
    bool inTextRun_ = false;
    bool runIsBlank_ = true;
    quint32 runOffset_ = 0;
};

} // namespace Tovrel
