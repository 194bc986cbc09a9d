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
// node takes 16 bytes, where libxml2's tree takes some 120 and a block of
// its own for every name and text; an element that holds one text and
// nothing else, as most of a feed's do, holds it in its own node. Built by
// TreeBuilder; read through XmlNode.
class CompactTree {
public:
    using Index = quint32;
    // Node 0 is the document itself: nobody's child or sibling, so 0 also
    // stands for no node.
    static constexpr Index kNone = 0;
    static constexpr Index kDocument = 0;

    enum class Kind : quint8 { Document, Element, Text, Cdata, Comment, ProcessingInstruction, EntityReference };

    // A node as the document has it.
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

    Node node(Index index) const;
    const Attribute &attribute(quint32 index) const { return attributes_[index]; }
    QByteArrayView name(quint32 id) const;
    Namespace spaceAt(quint32 id) const { return spaces_[id]; }
    QByteArrayView text(const Node &node) const { return textAt(node.first, node.more); }
    QByteArrayView value(const Attribute &attribute) const { return textAt(attribute.offset, attribute.length); }
    QByteArrayView textAt(quint32 offset, quint32 length) const { return {text_.data() + offset, length}; }
    // The id of a name the tree holds, if it holds it.
    std::optional<quint32> findName(QByteArrayView name) const;
    // The first element child of the document; kNone when there is none.
    Index documentElement() const;

    // Building, for TreeBuilder. Of a node appended, only its first child
    // and next sibling change after, and a CDATA section's text grows.
    Index appendNode(const Node &node);
    void setFirstChild(Index element, Index child) { nodes_[element].first = child; }
    void setNextSibling(Index index, Index next) { nodes_[index].head = (nodes_[index].head & ~kNextMask) | next; }
    void extendText(Index index, quint32 bytes) { nodes_[index].more += bytes; }
    // Makes the element at index, whose one child is the text or CDATA node
    // appended last, hold that text itself, as the text buffer holds it from
    // offset on.
    void foldText(Index element, quint32 offset);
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
    // Kinds as a node is kept: those of Kind, and an element holding its one
    // text or CDATA section in its own node.
    enum class Kept : quint8 { ElementWithText = 7, ElementWithCdata = 8 };

    // A node as it is kept. head: the kind (a Kind or a Kept) in its top
    // bits, the next sibling below them. label: an element's attribute
    // count in its top bits, and below them its qualified name (an index of
    // qualified_), or any other node's name. first and more as Node has
    // them, or an element's one text.
    struct Stored {
        quint32 head = 0;
        quint32 label = 0;
        quint32 first = 0;
        quint32 more = 0;
    };
    static constexpr int kKindShift = 28;
    static constexpr quint32 kNextMask = (quint32(1) << kKindShift) - 1;
    static constexpr int kCountShift = 23;
    static constexpr quint32 kLabelMask = (quint32(1) << kCountShift) - 1;
    // Marks the index of an element's text held in the element's own node.
    static constexpr Index kTextChild = Index(1) << 31;

    struct Qualified {
        quint32 name;
        quint32 space;
    };

    quint32 qualifiedId(quint32 name, quint32 space);
    // Ids of names and qualified names fit their part of a label.
    quint32 checkedId(qsizetype id) const;
    void charge(size_t bytes);

    ParseBudget *budget_;
    // In the order a document first needs them, so that they go in the
    // opposite one: each then takes up the pages the same buffer of the
    // tree before gave back (GrowingBuffer).
    GrowingArray<Stored> nodes_;
    GrowingBuffer text_;
    GrowingArray<Attribute> attributes_;
    quint32 textSize_ = 0;
    // Names are few beside texts, but a document may make them up without
    // end: each is charged to the budget with what its entries cost.
    QList<QByteArray> names_;
    QHash<QByteArray, quint32> nameIds_;
    QList<Namespace> spaces_;
    QHash<quint64, quint32> spaceIds_;
    QList<Qualified> qualified_;
    QHash<quint64, quint32> qualifiedIds_;
};

} // namespace Tovrel
