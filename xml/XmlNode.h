#pragma once

#include "xml/CompactTree.h"

#include <QString>
#include <libxml/tree.h>
#include <memory>

namespace Tovrel {

// A counted reference to a node of a loaded document. The node keeps its
// document alive, so a reference taken from one feed stays valid after the
// document component has moved on to another.
//
// Documents are of two kinds: those loaded to be read (feeds, imported
// files) are the program's own CompactTree, which cannot be changed; the
// watch list, which is edited and saved, is libxml2's tree. Every reading
// works alike on both; SetText, AddChild and DetachedNode only on the
// second, and are an Error on the first.
class XmlNode {
public:
    XmlNode() = default;
    XmlNode(std::shared_ptr<xmlDoc> document, xmlNodePtr node)
        : document_(std::move(document)), node_(node), index_(CompactTree::kNone)
    {
    }
    XmlNode(std::shared_ptr<const CompactTree> tree, CompactTree::Index index)
        : document_(index == CompactTree::kNone ? nullptr : std::move(tree)), index_(index)
    {
    }

    bool isNull() const { return node_ == nullptr && index_ == CompactTree::kNone; }
    explicit operator bool() const { return !isNull(); }
    friend bool operator==(const XmlNode &a, const XmlNode &b)
    {
        return a.node_ == b.node_ && a.index_ == b.index_ && (a.index_ == CompactTree::kNone || a.tree() == b.tree());
    }

    // Qualified name ("prefix:local"); "#text", "#cdata-section" and
    // "#comment" for those kinds, the target for a processing instruction.
    QString NodeName() const;
    QString LocalName() const;
    QString NamespaceURI() const;
    bool IsElement() const;

    XmlNode FirstChild() const;
    XmlNode NextSibling() const;
    // The node at position index of the child list; an error outside it.
    XmlNode ChildAt(int index) const;

    // An element's single text or CDATA child, empty without children; any
    // other content is an error. Other kinds give their own content.
    QString Text() const;
    // The node whose content Text() gives: the element's text or CDATA
    // child (none without children), any other node itself; the same error
    // as Text(). Checks a text now and leaves its conversion for later.
    XmlNode TextNode() const;
    // Replaces the element's children with one text node.
    void SetText(const QString &text);
    // Appends an empty element; an unprefixed name takes this element's
    // prefix and namespace.
    XmlNode AddChild(const QString &name);
    // The value of an element's attribute of that name in no namespace;
    // empty when there is none.
    QString Attribute(const QString &name) const;
    // The value of an element's attribute of that local name in the
    // namespace namespaceURI (none when empty): "xml:base" is
    // AttributeNS("http://www.w3.org/XML/1998/namespace", "base").
    QString AttributeNS(const QString &namespaceURI, const QString &localName) const;
    // The text of every text and CDATA section within the node, in order;
    // a node that is no element gives its own content.
    QString AllText() const;
    // What an element holds, written as markup: its children as a document
    // would hold them, escaped as XML requires, with the namespaces they
    // use declared where the markup itself does not.
    QString InnerXml() const;

private:
    friend class DetachedNode;
    friend XmlNode FindChild(const XmlNode &node, const QString &name);
    friend XmlNode FindChild(const XmlNode &node, QLatin1String name);
    friend QString ChildText(const XmlNode &node, const QString &name);
    friend QString ChildText(const XmlNode &node, QLatin1String name);
    friend XmlNode ChildTextNode(const XmlNode &node, QLatin1String name);
    XmlNode(std::shared_ptr<const void> document, xmlNodePtr node, CompactTree::Index index)
        : document_(std::move(document)), node_(node), index_(index)
    {
    }
    // libxml2's node; an error for a null node. An edit of the program's
    // own tree, which is never edited, is an Internal error.
    xmlNodePtr checked() const;
    xmlNodePtr editable() const;
    const CompactTree *tree() const { return static_cast<const CompactTree *>(document_.get()); }
    // A node of either kind, or an error for a null node.
    bool compact() const;
    XmlNode compactAt(CompactTree::Index index) const { return XmlNode(document_, nullptr, index); }

    // The document: libxml2's xmlDoc, or a CompactTree when index_ is set.
    std::shared_ptr<const void> document_;
    xmlNodePtr node_ = nullptr;
    CompactTree::Index index_ = CompactTree::kNone;
};

// The first child whose qualified name is name or, failing that, whose local
// name is name. When node has a namespace only children in the same
// namespace (compared without regard to case) count.
XmlNode FindChild(const XmlNode &node, const QString &name);
// Text of FindChild(node, name); empty when there is none.
QString ChildText(const XmlNode &node, const QString &name);
// The same for a name written as a literal: nothing is converted to look it
// up, which counts where every entry of a long feed is read.
XmlNode FindChild(const XmlNode &node, QLatin1String name);
QString ChildText(const XmlNode &node, QLatin1String name);
// TextNode of FindChild(node, name); none when there is no such child.
XmlNode ChildTextNode(const XmlNode &node, QLatin1String name);
// Sets the text of FindChild(node, name), appending the element first when
// there is none.
void SetChildText(XmlNode &node, const QString &name, const QString &text);

// A node taken out of its document's tree, for a change that may have to be
// undone. restore() puts it back where it was; otherwise it is freed with
// this object, and references to it must not be used after that.
class DetachedNode {
public:
    explicit DetachedNode(const XmlNode &node);
    ~DetachedNode();
    DetachedNode(const DetachedNode &) = delete;
    DetachedNode &operator=(const DetachedNode &) = delete;

    // Puts the node back before the sibling that followed it, or last when
    // none did.
    void restore();
    // Leaves the node out for good: frees it now, and joins the siblings it
    // stood between when they are two texts or two CDATA sections, as
    // reading a saved copy back joins them. True when they were joined: the
    // second is then freed too.
    bool discard();

private:
    XmlNode node_; // keeps the document alive while the node is out of it
    xmlNodePtr parent_;
    xmlNodePtr previous_;
    xmlNodePtr next_;
    bool out_ = true; // not yet restored or freed
};

} // namespace Tovrel
