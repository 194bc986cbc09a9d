#pragma once

#include "xml/GrowingBuffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <functional>
#include <optional>

namespace Tovrel {

class ParseBudget;

// A document as this program keeps it: its nodes in one array, linked by
// index, each name stored once, and every text a slice of one buffer. A
// node takes 24 bytes, where libxml2's tree takes some 120 and a block of
// its own for every name and text. Built by TreeBuilder; read through
// XmlNode.
class CompactTree {
public:
    using Index = quint32;
    // Node 0 is the document itself: nobody's child or sibling, so 0 also
    // stands for no node.
    static constexpr Index kNone = 0;
    static constexpr Index kDocument = 0;

    enum class Kind : quint8 { Document, Element, Text, Cdata, Comment, ProcessingInstruction, EntityReference };

    struct Node {
        Kind kind = Kind::Document;
        quint16 attributeCount = 0; // an element's attributes and namespace declarations
        Index nextSibling = kNone;
        quint32 name = 0;  // an element's local name, a processing instruction's target, an entity's name
        quint32 space = 0; // an element's namespace (spaceAt), 0 for none
        quint32 first = 0; // an element's first child; the offset of any other node's text
        quint32 more = 0;  // an element's first attribute; the length of any other node's text
    };

    // A namespace as an element or attribute names it: the prefix it is
    // written with and the namespace name, each a name id, 0 for none. A
    // prefix without a name is one libxml2 could not resolve (see
    // TreeBuilder).
    struct Namespace {
        quint32 prefix = 0;
        quint32 uri = 0;
        bool operator==(const Namespace &) const = default;
    };

    // An attribute, or a namespace declaration (space kDeclaration: name is
    // the prefix declared, 0 for the default namespace, and the value the
    // namespace name).
    struct Attribute {
        quint32 name = 0;
        quint32 space = 0;
        quint32 offset = 0;
        quint32 length = 0;
    };
    static constexpr quint32 kDeclaration = ~quint32(0);

    // budget, when given, is charged with every byte the tree takes.
    explicit CompactTree(ParseBudget *budget = nullptr);

    const Node &node(Index index) const { return nodes_[index]; }
    const Attribute &attribute(quint32 index) const { return attributes_[index]; }
    QByteArrayView name(quint32 id) const;
    Namespace spaceAt(quint32 id) const { return spaces_[id]; }
    QByteArrayView text(const Node &node) const { return slice(node.first, node.more); }
    QByteArrayView value(const Attribute &attribute) const { return slice(attribute.offset, attribute.length); }
    // The id of a name the tree holds, if it holds it.
    std::optional<quint32> findName(QByteArrayView name) const;
    // The first element child of the document; kNone when there is none.
    Index documentElement() const;

    // Building, for TreeBuilder.
    Index appendNode(const Node &node);
    Node &nodeToChange(Index index) { return nodes_[index]; }
    quint32 appendAttribute(const Attribute &attribute);
    quint32 attributeEnd() const { return attributes_.size(); }
    quint32 nameId(QByteArrayView name);
    quint32 spaceId(Namespace space);
    // Appends bytes to the text buffer; returns the offset they start at.
    quint32 appendText(QByteArrayView bytes);
    quint32 textSize() const { return textSize_; }
    // Drops the text from offset on: white space that turned out to stand
    // alone.
    void truncateText(quint32 offset) { textSize_ = offset; }

private:
    QByteArrayView slice(quint32 offset, quint32 length) const { return {text_.data() + offset, length}; }
    void charge(size_t bytes);

    ParseBudget *budget_;
    GrowingArray<Node> nodes_;
    GrowingArray<Attribute> attributes_;
    GrowingBuffer text_;
    quint32 textSize_ = 0;
    // Names are few beside texts, but a document may make them up without
    // end: each is charged to the budget with what its entries cost.
    QList<QByteArray> names_;
    QHash<QByteArray, quint32> nameIds_;
    QList<Namespace> spaces_;
    QHash<quint64, quint32> spaceIds_;
};

} // namespace Tovrel
