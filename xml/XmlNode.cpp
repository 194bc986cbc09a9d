#include "xml/XmlNode.h"

#include "core/Error.h"
#include "xml/Markup.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace Tovrel {

namespace {

struct NodeText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Node)
};

// QString::fromUtf8 takes a leading U+FEFF for a byte order mark and drops
// it; inside a document it is a character like any other.
QString FromUtf8(QByteArrayView utf8)
{
    if (utf8.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)(utf8);
    return QString::fromUtf8(utf8);
}

QString FromXml(const xmlChar *text)
{
    return text ? FromUtf8(QByteArrayView(reinterpret_cast<const char *>(text))) : QString();
}

// Compares two XML strings without first converting them to QString: the
// listing asks for four children of every entry, so this is a hot path.
bool SameName(const xmlChar *a, QByteArrayView b)
{
    return a && QByteArrayView(reinterpret_cast<const char *>(a)) == b;
}

bool SameQualifiedName(xmlNodePtr node, QByteArrayView name)
{
    if (!node->ns || !node->ns->prefix)
        return SameName(node->name, name);
    const QByteArrayView prefix(reinterpret_cast<const char *>(node->ns->prefix));
    return name.size() > prefix.size() && name.at(prefix.size()) == ':' && name.startsWith(prefix)
        && SameName(node->name, name.sliced(prefix.size() + 1));
}

bool InNamespaceOf(xmlNodePtr child, const xmlChar *parentUri)
{
    if (!parentUri)
        return true;
    const xmlChar *childUri = child->ns ? child->ns->href : nullptr;
    return childUri && xmlStrcasecmp(childUri, parentUri) == 0;
}

// FindChild on libxml2's own nodes; wanted is the name in UTF-8.
xmlNodePtr FindChild(xmlNodePtr parent, QByteArrayView wanted)
{
    const xmlChar *parentUri = parent->type == XML_ELEMENT_NODE && parent->ns ? parent->ns->href : nullptr;
    xmlNodePtr byLocalName = nullptr;
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !InNamespaceOf(child, parentUri))
            continue;
        if (SameQualifiedName(child, wanted))
            return child;
        if (!byLocalName && SameName(child->name, wanted))
            byLocalName = child;
    }
    return byLocalName;
}

// XmlNode::TextNode on libxml2's own nodes.
xmlNodePtr TextNodeOf(xmlNodePtr node)
{
    if (node->type != XML_ELEMENT_NODE)
        return node;
    const xmlNodePtr child = node->children;
    if (!child)
        return nullptr;
    const bool plainText = child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE;
    if (!plainText || child->next)
        throw Error(Error::Kind::Content,
                    NodeText::tr("Element \"%1\" holds more than plain text").arg(XmlNode({}, node).NodeName()),
                    XmlNode({}, node).NodeName());
    return child;
}

QString TextOf(xmlNodePtr element)
{
    const xmlNodePtr text = element ? TextNodeOf(element) : nullptr;
    return text ? FromXml(text->content) : QString();
}

bool IsAscii(QLatin1String text)
{
    return std::all_of(text.data(), text.data() + text.size(), [](char c) { return uchar(c) < 0x80; });
}

// An ASCII name is its own UTF-8.
QByteArrayView AsciiName(QLatin1String name)
{
    return QByteArrayView(name.data(), name.size());
}

// The text with every character a document cannot hold (control
// characters, U+0000 included, U+FFFE, U+FFFF, unpaired surrogates) made
// U+FFFD. Written as they are, they would leave a file that no longer parses:
// a watch list lost for one odd character in a remark.
QString DocumentSafe(const QString &text)
{
    QString safe = text;
    for (qsizetype i = 0; i < safe.size(); ++i) {
        const char16_t c = safe.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < safe.size() && safe.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        const bool allowed =
            c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
        if (!allowed)
            safe[i] = QChar::ReplacementCharacter;
    }
    return safe;
}

using Kind = CompactTree::Kind;
using Index = CompactTree::Index;

QString ElementName(const CompactTree &tree, const CompactTree::Node &node)
{
    const CompactTree::Namespace space = tree.spaceAt(node.space);
    if (space.prefix == 0)
        return FromUtf8(tree.name(node.name));
    return FromUtf8(tree.name(space.prefix)) + QLatin1Char(':') + FromUtf8(tree.name(node.name));
}

// FindChild on the program's own nodes, by the rule libxml2's follow;
// wanted is the name in UTF-8. Names are compared by their ids, so a name
// the document never uses is found at once to be nowhere.
Index FindChild(const CompactTree &tree, Index parent, QByteArrayView wanted)
{
    const CompactTree::Node &parentNode = tree.node(parent);
    // Any other node keeps its text where an element keeps its children.
    if (parentNode.kind != Kind::Element && parentNode.kind != Kind::Document)
        return CompactTree::kNone;
    const quint32 parentUri = parentNode.kind == Kind::Element ? tree.spaceAt(parentNode.space).uri : 0;
    const std::optional<quint32> wholeName = tree.findName(wanted);
    const auto *found = static_cast<const char *>(std::memchr(wanted.data(), ':', size_t(wanted.size())));
    const qsizetype colon = found ? found - wanted.data() : -1;
    std::optional<quint32> wantedPrefix, wantedLocal;
    if (colon > 0) {
        wantedPrefix = tree.findName(wanted.first(colon));
        wantedLocal = tree.findName(wanted.sliced(colon + 1));
    }
    if (!wholeName && !(wantedPrefix && wantedLocal))
        return CompactTree::kNone;
    Index byLocalName = CompactTree::kNone;
    for (Index child = parentNode.first; child != CompactTree::kNone; child = tree.node(child).nextSibling) {
        const CompactTree::Node &node = tree.node(child);
        if (node.kind != Kind::Element)
            continue;
        const CompactTree::Namespace space = tree.spaceAt(node.space);
        if (parentUri != 0 && space.uri != parentUri
            && (space.uri == 0 || tree.name(space.uri).compare(tree.name(parentUri), Qt::CaseInsensitive) != 0))
            continue;
        const bool qualified =
            space.prefix == 0 ? node.name == wholeName : space.prefix == wantedPrefix && node.name == wantedLocal;
        if (qualified)
            return child;
        if (byLocalName == CompactTree::kNone && node.name == wholeName)
            byLocalName = child;
    }
    return byLocalName;
}

QString ElementNameAt(const CompactTree &tree, Index index)
{
    return ElementName(tree, tree.node(index));
}

// XmlNode::TextNode on the program's own nodes.
Index TextNodeOf(const CompactTree &tree, Index index)
{
    const CompactTree::Node &node = tree.node(index);
    if (node.kind != Kind::Element)
        return index;
    const Index child = node.first;
    if (child == CompactTree::kNone)
        return CompactTree::kNone;
    const CompactTree::Node &text = tree.node(child);
    if ((text.kind != Kind::Text && text.kind != Kind::Cdata) || text.nextSibling != CompactTree::kNone)
        throw Error(Error::Kind::Content,
                    NodeText::tr("Element \"%1\" holds more than plain text").arg(ElementNameAt(tree, index)),
                    ElementNameAt(tree, index));
    return child;
}

QString TextOf(const CompactTree &tree, Index element)
{
    const Index text = element == CompactTree::kNone ? CompactTree::kNone : TextNodeOf(tree, element);
    return text == CompactTree::kNone ? QString() : FromUtf8(tree.text(tree.node(text)));
}

// The text and CDATA sections within an element, in order.
void AppendAllText(const CompactTree &tree, Index element, QByteArray &out)
{
    for (Index child = tree.node(element).first; child != CompactTree::kNone; child = tree.node(child).nextSibling) {
        const CompactTree::Node &node = tree.node(child);
        if (node.kind == Kind::Text || node.kind == Kind::Cdata)
            out += tree.text(node);
        else if (node.kind == Kind::Element)
            AppendAllText(tree, child, out);
    }
}

// The value of an element's attribute: in no namespace when uri is null.
QString AttributeOf(const CompactTree &tree, Index index, QByteArrayView uri, QByteArrayView localName)
{
    const CompactTree::Node &node = tree.node(index);
    if (node.kind != Kind::Element)
        return QString();
    for (quint32 at = node.more; at < node.more + node.attributeCount; ++at) {
        const CompactTree::Attribute &attribute = tree.attribute(at);
        if (attribute.space == CompactTree::kDeclaration || tree.name(attribute.name) != localName)
            continue;
        const quint32 spaceUri = tree.spaceAt(attribute.space).uri;
        if (uri.isNull() ? attribute.space == 0 : spaceUri != 0 && tree.name(spaceUri) == uri)
            return FromUtf8(tree.value(attribute));
    }
    return QString();
}

Error NotEditable()
{
    return Error(Error::Kind::Internal, NodeText::tr("A document read from a feed or a file cannot be changed"));
}

} // namespace

bool XmlNode::compact() const
{
    if (index_ != CompactTree::kNone)
        return true;
    checked();
    return false;
}

xmlNodePtr XmlNode::editable() const
{
    if (compact())
        throw NotEditable();
    return node_;
}

xmlNodePtr XmlNode::checked() const
{
    if (!node_)
        throw Error(Error::Kind::Content, NodeText::tr("The document has no such node"));
    return node_;
}

bool XmlNode::IsElement() const
{
    if (index_ != CompactTree::kNone)
        return tree()->node(index_).kind == Kind::Element;
    return node_ && node_->type == XML_ELEMENT_NODE;
}

QString XmlNode::LocalName() const
{
    if (compact()) {
        const CompactTree::Node &node = tree()->node(index_);
        switch (node.kind) {
        case Kind::Text: return QStringLiteral("#text");
        case Kind::Cdata: return QStringLiteral("#cdata-section");
        case Kind::Comment: return QStringLiteral("#comment");
        default: return FromUtf8(tree()->name(node.name));
        }
    }
    const xmlNodePtr node = node_;
    switch (node->type) {
    case XML_TEXT_NODE: return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE: return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE: return QStringLiteral("#comment");
    default: return FromXml(node->name);
    }
}

QString XmlNode::NodeName() const
{
    if (compact()) {
        const CompactTree::Node &node = tree()->node(index_);
        return node.kind == Kind::Element ? ElementName(*tree(), node) : LocalName();
    }
    if (node_->type == XML_ELEMENT_NODE && node_->ns && node_->ns->prefix)
        return FromXml(node_->ns->prefix) + QLatin1Char(':') + FromXml(node_->name);
    return LocalName();
}

QString XmlNode::NamespaceURI() const
{
    if (compact()) {
        const CompactTree::Node &node = tree()->node(index_);
        const quint32 uri = node.kind == Kind::Element ? tree()->spaceAt(node.space).uri : 0;
        return uri ? FromUtf8(tree()->name(uri)) : QString();
    }
    return node_->type == XML_ELEMENT_NODE && node_->ns ? FromXml(node_->ns->href) : QString();
}

XmlNode XmlNode::FirstChild() const
{
    if (compact()) {
        const CompactTree::Node &node = tree()->node(index_);
        return compactAt(node.kind == Kind::Element ? node.first : CompactTree::kNone);
    }
    return XmlNode(document_, node_->children, CompactTree::kNone);
}

XmlNode XmlNode::NextSibling() const
{
    if (compact())
        return compactAt(tree()->node(index_).nextSibling);
    return XmlNode(document_, node_->next, CompactTree::kNone);
}

XmlNode XmlNode::ChildAt(int index) const
{
    XmlNode child = FirstChild();
    for (int i = 0; child && i < index; ++i)
        child = child.NextSibling();
    if (index < 0 || !child)
        throw Error(Error::Kind::Content, NodeText::tr("List index out of bounds (%1)").arg(index));
    return child;
}

QString XmlNode::Text() const
{
    if (compact())
        return TextOf(*tree(), index_);
    return TextOf(node_);
}

XmlNode XmlNode::TextNode() const
{
    if (compact())
        return compactAt(TextNodeOf(*tree(), index_));
    return XmlNode(document_, TextNodeOf(node_), CompactTree::kNone);
}

void XmlNode::SetText(const QString &text)
{
    const xmlNodePtr node = editable();
    while (xmlNodePtr child = node->children) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    const QByteArray utf8 = DocumentSafe(text).toUtf8();
    if (!utf8.isEmpty())
        xmlAddChild(node,
                    xmlNewDocTextLen(node->doc, reinterpret_cast<const xmlChar *>(utf8.constData()), int(utf8.size())));
}

XmlNode XmlNode::AddChild(const QString &name)
{
    const xmlNodePtr node = editable();
    const QByteArray utf8 = name.toUtf8();
    const qsizetype colon = utf8.indexOf(':');
    xmlNsPtr ns = node->ns;
    QByteArray localName = utf8;
    if (colon > 0) {
        const QByteArray prefix = utf8.left(colon);
        if (xmlNsPtr found = xmlSearchNs(node->doc, node, reinterpret_cast<const xmlChar *>(prefix.constData()))) {
            ns = found;
            localName = utf8.mid(colon + 1);
        } else {
            ns = nullptr;
        }
    }
    const xmlNodePtr child =
        xmlNewDocNode(node->doc, ns, reinterpret_cast<const xmlChar *>(localName.constData()), nullptr);
    if (!child || !xmlAddChild(node, child))
        throw Error(Error::Kind::Internal, NodeText::tr("Cannot add element \"%1\"").arg(name));
    return XmlNode(document_, child, CompactTree::kNone);
}

QString XmlNode::Attribute(const QString &name) const
{
    if (compact())
        return AttributeOf(*tree(), index_, {}, name.toUtf8());
    if (node_->type != XML_ELEMENT_NODE)
        return QString();
    const QByteArray utf8 = name.toUtf8();
    xmlChar *value = xmlGetNoNsProp(node_, reinterpret_cast<const xmlChar *>(utf8.constData()));
    const QString text = FromXml(value);
    xmlFree(value);
    return text;
}

QString XmlNode::AttributeNS(const QString &namespaceURI, const QString &localName) const
{
    if (namespaceURI.isEmpty())
        return Attribute(localName);
    const QByteArray uri = namespaceURI.toUtf8();
    if (compact())
        return AttributeOf(*tree(), index_, uri, localName.toUtf8());
    if (node_->type != XML_ELEMENT_NODE)
        return QString();
    xmlChar *value = xmlGetNsProp(node_, reinterpret_cast<const xmlChar *>(localName.toUtf8().constData()),
                                  reinterpret_cast<const xmlChar *>(uri.constData()));
    const QString text = FromXml(value);
    xmlFree(value);
    return text;
}

QString XmlNode::AllText() const
{
    if (compact()) {
        const CompactTree::Node &node = tree()->node(index_);
        if (node.kind != Kind::Element)
            return FromUtf8(tree()->text(node));
        QByteArray text;
        AppendAllText(*tree(), index_, text);
        return FromUtf8(text);
    }
    xmlChar *content = xmlNodeGetContent(node_);
    const QString text = FromXml(content);
    xmlFree(content);
    return text;
}

QString XmlNode::InnerXml() const
{
    if (compact())
        return FromUtf8(CompactInnerXml(*tree(), index_));
    return FromUtf8(Libxml2InnerXml(node_));
}

XmlNode FindChild(const XmlNode &node, const QString &name)
{
    if (node.compact())
        return node.compactAt(FindChild(*node.tree(), node.index_, name.toUtf8()));
    return XmlNode(node.document_, FindChild(node.node_, name.toUtf8()), CompactTree::kNone);
}

XmlNode FindChild(const XmlNode &node, QLatin1String name)
{
    if (!IsAscii(name))
        return FindChild(node, QString(name));
    if (node.compact())
        return node.compactAt(FindChild(*node.tree(), node.index_, AsciiName(name)));
    return XmlNode(node.document_, FindChild(node.node_, AsciiName(name)), CompactTree::kNone);
}

QString ChildText(const XmlNode &node, const QString &name)
{
    if (node.compact())
        return TextOf(*node.tree(), FindChild(*node.tree(), node.index_, name.toUtf8()));
    return TextOf(FindChild(node.node_, name.toUtf8()));
}

QString ChildText(const XmlNode &node, QLatin1String name)
{
    if (!IsAscii(name))
        return ChildText(node, QString(name));
    if (node.compact())
        return TextOf(*node.tree(), FindChild(*node.tree(), node.index_, AsciiName(name)));
    return TextOf(FindChild(node.node_, AsciiName(name)));
}

XmlNode ChildTextNode(const XmlNode &node, QLatin1String name)
{
    if (!IsAscii(name))
        return FindChild(node, QString(name)).TextNode();
    if (node.compact()) {
        const Index child = FindChild(*node.tree(), node.index_, AsciiName(name));
        return node.compactAt(child == CompactTree::kNone ? child : TextNodeOf(*node.tree(), child));
    }
    const xmlNodePtr child = FindChild(node.node_, AsciiName(name));
    return XmlNode(node.document_, child ? TextNodeOf(child) : nullptr, CompactTree::kNone);
}

void SetChildText(XmlNode &node, const QString &name, const QString &text)
{
    XmlNode child = FindChild(node, name);
    if (!child)
        child = node.AddChild(name);
    child.SetText(text);
}

DetachedNode::DetachedNode(const XmlNode &node)
    : node_(node), parent_(node.editable()->parent), previous_(node.node_->prev), next_(node.node_->next)
{
    xmlUnlinkNode(node_.node_);
}

DetachedNode::~DetachedNode()
{
    if (out_)
        xmlFreeNode(node_.node_);
}

void DetachedNode::restore()
{
    // The node has no text of its own kind beside it to merge with (a parsed
    // document has none), so it goes back as itself.
    if (next_)
        xmlAddPrevSibling(next_, node_.node_);
    else
        xmlAddChild(parent_, node_.node_);
    out_ = false;
}

bool DetachedNode::discard()
{
    xmlFreeNode(node_.node_);
    out_ = false;
    const bool join = previous_ && next_ && previous_->type == next_->type
        && (next_->type == XML_TEXT_NODE || next_->type == XML_CDATA_SECTION_NODE);
    if (join) {
        xmlNodeAddContent(previous_, next_->content);
        xmlUnlinkNode(next_);
        xmlFreeNode(next_);
    }
    return join;
}

} // namespace Tovrel
