#include "xml/XmlNode.h"

#include "xml/Error.h"

namespace {

QString fromXml(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

// Compares two XML strings without first converting them to QString: the
// listing asks for four children of every entry, so this is a hot path.
bool sameName(const xmlChar *a, const QByteArray &b)
{
    return a && xmlStrcmp(a, reinterpret_cast<const xmlChar *>(b.constData())) == 0;
}

bool sameQualifiedName(xmlNodePtr node, const QByteArray &name)
{
    if (!node->ns || !node->ns->prefix)
        return sameName(node->name, name);
    const int prefixLength = xmlStrlen(node->ns->prefix);
    return name.size() > prefixLength && name.at(prefixLength) == ':'
        && name.startsWith(QByteArrayView(reinterpret_cast<const char *>(node->ns->prefix), prefixLength))
        && sameName(node->name, name.mid(prefixLength + 1));
}

bool inNamespaceOf(xmlNodePtr child, const xmlChar *parentUri)
{
    if (!parentUri)
        return true;
    const xmlChar *childUri = child->ns ? child->ns->href : nullptr;
    return childUri && xmlStrcasecmp(childUri, parentUri) == 0;
}

} // namespace

xmlNodePtr XmlNode::checked() const
{
    if (!node_)
        throw Error(QStringLiteral("The document has no such node"));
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
    default: return fromXml(node->name);
    }
}

QString XmlNode::NodeName() const
{
    const xmlNodePtr node = checked();
    if (node->type == XML_ELEMENT_NODE && node->ns && node->ns->prefix)
        return fromXml(node->ns->prefix) + QLatin1Char(':') + fromXml(node->name);
    return LocalName();
}

QString XmlNode::NamespaceURI() const
{
    const xmlNodePtr node = checked();
    return node->type == XML_ELEMENT_NODE && node->ns ? fromXml(node->ns->href) : QString();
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
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return XmlNode(document_, child);
}

QString XmlNode::Text() const
{
    const xmlNodePtr node = checked();
    if (node->type != XML_ELEMENT_NODE)
        return fromXml(node->content);
    const xmlNodePtr child = node->children;
    if (!child)
        return QString();
    const bool plainText = child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE;
    if (!plainText || child->next)
        throw Error(QStringLiteral("Element \"%1\" holds more than plain text").arg(NodeName()));
    return fromXml(child->content);
}

void XmlNode::SetText(const QString &text)
{
    const xmlNodePtr node = checked();
    while (xmlNodePtr child = node->children) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    const QByteArray utf8 = text.toUtf8();
    if (!utf8.isEmpty())
        xmlAddChild(node, xmlNewDocTextLen(node->doc, reinterpret_cast<const xmlChar *>(utf8.constData()), utf8.size()));
}

XmlNode XmlNode::AddChild(const QString &name)
{
    const xmlNodePtr node = checked();
    const QByteArray utf8 = name.toUtf8();
    const int colon = utf8.indexOf(':');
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
    const xmlNodePtr child = xmlNewDocNode(node->doc, ns, reinterpret_cast<const xmlChar *>(localName.constData()), nullptr);
    if (!child || !xmlAddChild(node, child))
        throw Error(QStringLiteral("Cannot add element \"%1\"").arg(name));
    return XmlNode(document_, child);
}

XmlNode FindChild(const XmlNode &node, const QString &name)
{
    const xmlNodePtr parent = node.checked();
    const QByteArray wanted = name.toUtf8();
    const xmlChar *parentUri = parent->type == XML_ELEMENT_NODE && parent->ns ? parent->ns->href : nullptr;
    xmlNodePtr byLocalName = nullptr;
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !inNamespaceOf(child, parentUri))
            continue;
        if (sameQualifiedName(child, wanted))
            return XmlNode(node.document_, child);
        if (!byLocalName && sameName(child->name, wanted))
            byLocalName = child;
    }
    return XmlNode(node.document_, byLocalName);
}

QString ChildText(const XmlNode &node, const QString &name)
{
    const XmlNode child = FindChild(node, name);
    return child ? child.Text() : QString();
}

void SetChildText(XmlNode &node, const QString &name, const QString &text)
{
    XmlNode child = FindChild(node, name);
    if (!child)
        child = node.AddChild(name);
    child.SetText(text);
}
