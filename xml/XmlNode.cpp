#include "xml/XmlNode.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <algorithm>

namespace Tovrel {

namespace {

struct NodeText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Node)
};

QString FromXml(const xmlChar *text)
{
    if (!text)
        return QString();
    const QByteArrayView utf8(reinterpret_cast<const char *>(text));
    // QString::fromUtf8 takes a leading U+FEFF for a byte order mark and
    // drops it; inside a document it is a character like any other.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)(utf8);
    return QString::fromUtf8(utf8);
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

} // namespace

xmlNodePtr XmlNode::checked() const
{
    if (!node_)
        throw Error(Error::Kind::Content, NodeText::tr("The document has no such node"));
    return node_;
}

bool XmlNode::IsElement() const
{
    return node_ && node_->type == XML_ELEMENT_NODE;
}

QString XmlNode::LocalName() const
{
    const xmlNodePtr node = checked();
    switch (node->type) {
    case XML_TEXT_NODE: return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE: return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE: return QStringLiteral("#comment");
    default: return FromXml(node->name);
    }
}

QString XmlNode::NodeName() const
{
    const xmlNodePtr node = checked();
    if (node->type == XML_ELEMENT_NODE && node->ns && node->ns->prefix)
        return FromXml(node->ns->prefix) + QLatin1Char(':') + FromXml(node->name);
    return LocalName();
}

QString XmlNode::NamespaceURI() const
{
    const xmlNodePtr node = checked();
    return node->type == XML_ELEMENT_NODE && node->ns ? FromXml(node->ns->href) : QString();
}

XmlNode XmlNode::FirstChild() const
{
    return XmlNode(document_, checked()->children);
}

XmlNode XmlNode::NextSibling() const
{
    return XmlNode(document_, checked()->next);
}

XmlNode XmlNode::ChildAt(int index) const
{
    xmlNodePtr child = checked()->children;
    for (int i = 0; child && i < index; ++i)
        child = child->next;
    if (index < 0 || !child)
        throw Error(Error::Kind::Content, NodeText::tr("List index out of bounds (%1)").arg(index));
    return XmlNode(document_, child);
}

QString XmlNode::Text() const
{
    return TextOf(checked());
}

XmlNode XmlNode::TextNode() const
{
    return XmlNode(document_, TextNodeOf(checked()));
}

void XmlNode::SetText(const QString &text)
{
    const xmlNodePtr node = checked();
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
    const xmlNodePtr node = checked();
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
    return XmlNode(document_, child);
}

QString XmlNode::Attribute(const QString &name) const
{
    const xmlNodePtr node = checked();
    if (node->type != XML_ELEMENT_NODE)
        return QString();
    const QByteArray utf8 = name.toUtf8();
    xmlChar *value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar *>(utf8.constData()));
    const QString text = FromXml(value);
    xmlFree(value);
    return text;
}

XmlNode FindChild(const XmlNode &node, const QString &name)
{
    return XmlNode(node.document_, FindChild(node.checked(), name.toUtf8()));
}

XmlNode FindChild(const XmlNode &node, QLatin1String name)
{
    if (!IsAscii(name))
        return FindChild(node, QString(name));
    return XmlNode(node.document_, FindChild(node.checked(), AsciiName(name)));
}

QString ChildText(const XmlNode &node, const QString &name)
{
    return TextOf(FindChild(node.checked(), name.toUtf8()));
}

QString ChildText(const XmlNode &node, QLatin1String name)
{
    if (!IsAscii(name))
        return ChildText(node, QString(name));
    return TextOf(FindChild(node.checked(), AsciiName(name)));
}

XmlNode ChildTextNode(const XmlNode &node, QLatin1String name)
{
    if (!IsAscii(name))
        return FindChild(node, QString(name)).TextNode();
    const xmlNodePtr child = FindChild(node.checked(), AsciiName(name));
    return XmlNode(node.document_, child ? TextNodeOf(child) : nullptr);
}

void SetChildText(XmlNode &node, const QString &name, const QString &text)
{
    XmlNode child = FindChild(node, name);
    if (!child)
        child = node.AddChild(name);
    child.SetText(text);
}

DetachedNode::DetachedNode(const XmlNode &node)
    : node_(node), parent_(node.checked()->parent), previous_(node.checked()->prev), next_(node.checked()->next)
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
