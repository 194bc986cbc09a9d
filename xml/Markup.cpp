#include "xml/Markup.h"

#include <algorithm>
#include <libxml/xmlsave.h>
#include <memory>
#include <vector>

namespace Tovrel {

namespace {

using Kind = CompactTree::Kind;
using Index = CompactTree::Index;

// A text's characters as markup: what would start markup is a reference,
// and so is a CR, which a parser would read as a line feed otherwise.
void AppendEscaped(QByteArray &out, QByteArrayView text, bool inAttribute)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        // An attribute's value is read with its white space made spaces.
        case '"': out += inAttribute ? QByteArrayView("&quot;") : QByteArrayView("\""); break;
        case '\n': out += inAttribute ? QByteArrayView("&#10;") : QByteArrayView("\n"); break;
        case '\t': out += inAttribute ? QByteArrayView("&#9;") : QByteArrayView("\t"); break;
        default: out += c;
        }
    }
}

// Writes elements, keeping track of the namespaces the markup written so
// far declares, so that an element or attribute whose namespace the markup
// has not declared gets its declaration where it is written.
class MarkupWriter {
public:
    explicit MarkupWriter(const CompactTree &tree) : tree_(tree) {}

    void children(Index element)
    {
        for (Index child = tree_.node(element).first; child != CompactTree::kNone;
             child = tree_.node(child).nextSibling)
            node(child);
    }

    QByteArray out;

private:
    struct InScope {
        quint32 prefix;
        QByteArrayView uri;
    };

    void node(Index index)
    {
        const CompactTree::Node &node = tree_.node(index);
        switch (node.kind) {
        case Kind::Element: element(node); break;
        case Kind::Text: AppendEscaped(out, tree_.text(node), false); break;
        case Kind::Cdata:
            out += "<![CDATA[";
            // "]]>" cannot stand in a section: it ends one and starts the next.
            out += tree_.text(node).toByteArray().replace("]]>", "]]]]><![CDATA[>");
            out += "]]>";
            break;
        case Kind::Comment: out += "<!--" + tree_.text(node) + "-->"; break;
        case Kind::ProcessingInstruction:
            out += "<?" + tree_.name(node.name);
            if (!tree_.text(node).isEmpty())
                out += ' ' + tree_.text(node);
            out += "?>";
            break;
        case Kind::EntityReference: out += '&' + tree_.name(node.name) + ';'; break;
        case Kind::Document: break;
        }
    }

    void element(const CompactTree::Node &node)
    {
        const size_t scopeStart = scope_.size();
        QByteArray name = qualified(tree_.spaceAt(node.space).prefix, node.name);
        out += '<' + name;
        for (quint32 at = node.more; at < node.more + node.attributeCount; ++at) {
            const CompactTree::Attribute &attribute = tree_.attribute(at);
            if (attribute.space == CompactTree::kDeclaration)
                declare(attribute.name, tree_.value(attribute));
        }
        declareIfNeeded(tree_.spaceAt(node.space));
        for (quint32 at = node.more; at < node.more + node.attributeCount; ++at) {
            const CompactTree::Attribute &attribute = tree_.attribute(at);
            if (attribute.space == CompactTree::kDeclaration)
                continue;
            const CompactTree::Namespace space = tree_.spaceAt(attribute.space);
            if (space.prefix != 0)
                declareIfNeeded(space);
            out += ' ' + qualified(space.prefix, attribute.name) + "=\"";
            AppendEscaped(out, tree_.value(attribute), true);
            out += '"';
        }
        if (node.first == CompactTree::kNone) {
            out += "/>";
        } else {
            out += '>';
            for (Index child = node.first; child != CompactTree::kNone; child = tree_.node(child).nextSibling)
                this->node(child);
            out += "</" + name + '>';
        }
        scope_.resize(scopeStart);
    }

    QByteArray qualified(quint32 prefix, quint32 name) const
    {
        return prefix == 0 ? tree_.name(name).toByteArray() : tree_.name(prefix) + ':' + tree_.name(name);
    }

    void declare(quint32 prefix, QByteArrayView uri)
    {
        out += prefix == 0 ? QByteArray(" xmlns=\"") : " xmlns:" + tree_.name(prefix) + "=\"";
        AppendEscaped(out, uri, true);
        out += '"';
        scope_.push_back({prefix, uri});
    }

    // A prefix without a namespace name (one libxml2 could not resolve) has
    // nothing to declare; "xml" is declared everywhere.
    void declareIfNeeded(CompactTree::Namespace space)
    {
        if (space.uri == 0 || tree_.name(space.prefix) == QByteArrayView("xml"))
            return;
        const QByteArrayView uri = tree_.name(space.uri);
        const auto known = std::find_if(scope_.rbegin(), scope_.rend(),
                                        [&](const InScope &declared) { return declared.prefix == space.prefix; });
        if (known == scope_.rend() || known->uri != uri)
            declare(space.prefix, uri);
    }

    const CompactTree &tree_;
    std::vector<InScope> scope_;
};

} // namespace

QByteArray CompactInnerXml(const CompactTree &tree, Index element)
{
    if (tree.node(element).kind != Kind::Element)
        return {};
    MarkupWriter writer(tree);
    writer.children(element);
    return writer.out;
}

QByteArray Libxml2InnerXml(xmlNodePtr element)
{
    if (element->type != XML_ELEMENT_NODE)
        return {};
    const std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
    for (xmlNodePtr child = element->children; child; child = child->next)
        xmlNodeDump(buffer.get(), element->doc, child, 0, 0);
    return QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer.get())), xmlBufferLength(buffer.get()));
}

} // namespace Tovrel
