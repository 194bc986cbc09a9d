#include "xml/XmlBuilder.h"

#include "core/Error.h"
#include "xml/ParseHandlers.h"
#include "xml/TreeBuilder.h"

#include <QCoreApplication>
#include <QVarLengthArray>
#include <algorithm>

namespace Tovrel {

namespace {

struct BuilderText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Builder)
};

Error Misuse(const QString &what)
{
    return Error(Error::Kind::Internal, BuilderText::tr("A document was built out of order: %1").arg(what));
}

// "prefix:local" as its two parts; a name without a colon has no prefix.
std::pair<QByteArray, QByteArray> Split(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    const qsizetype colon = utf8.indexOf(':');
    if (colon < 0)
        return {QByteArray(), utf8};
    return {utf8.left(colon), utf8.mid(colon + 1)};
}

QByteArrayView Optional(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QByteArrayView() : QByteArrayView(bytes);
}

} // namespace

XmlBuilder::XmlBuilder() : builder_(std::make_unique<TreeBuilder>())
{
}

XmlBuilder::~XmlBuilder() = default;

void XmlBuilder::declare(const QByteArray &prefix, const QByteArray &uri, std::vector<Declared> &added)
{
    const auto known = std::find_if(declared_.rbegin(), declared_.rend(),
                                    [&](const Declared &declared) { return declared.prefix == prefix; });
    const bool inScope = known != declared_.rend() ? known->uri == uri : uri.isEmpty();
    const bool addedHere =
        std::any_of(added.begin(), added.end(), [&](const Declared &d) { return d.prefix == prefix; });
    if (!inScope && !addedHere)
        added.push_back({prefix, uri, depth_});
}

void XmlBuilder::startElement(const QString &name, const QString &namespaceURI, const QList<Attribute> &attributes)
{
    if (rootEnded_)
        throw Misuse(BuilderText::tr("a second root element"));
    if (attributes.size() > kMaxAttributes)
        throw Misuse(BuilderText::tr("more than %1 attributes").arg(kMaxAttributes));
    const auto [prefix, localName] = Split(name);
    const QByteArray uri = namespaceURI.toUtf8();
    if (!prefix.isEmpty() && uri.isEmpty())
        throw Misuse(BuilderText::tr("the prefix of %1 names no namespace").arg(name));

    std::vector<Declared> added;
    declare(prefix, uri, added);
    // The parts the builder is given point into these, which must outlive
    // the call.
    QList<std::pair<QByteArray, QByteArray>> names;
    QList<QByteArray> uris, values;
    names.reserve(attributes.size());
    uris.reserve(attributes.size());
    values.reserve(attributes.size());
    QVarLengthArray<TreeBuilder::AttributeValue, 8> given;
    for (const Attribute &attribute : attributes) {
        names.append(Split(attribute.name));
        uris.append(attribute.namespaceURI.toUtf8());
        values.append(attribute.value.toUtf8());
        const auto &[attributePrefix, attributeName] = names.back();
        if (attributePrefix.isEmpty() != uris.back().isEmpty())
            throw Misuse(
                BuilderText::tr("the attribute %1 needs a prefix and a namespace, or neither").arg(attribute.name));
        if (!attributePrefix.isEmpty())
            declare(attributePrefix, uris.back(), added);
        given.append({Optional(attributePrefix), attributeName, Optional(uris.back()), values.back()});
    }
    QVarLengthArray<TreeBuilder::Declaration, 4> declarations;
    for (const Declared &declaration : added)
        declarations.append({Optional(declaration.prefix), declaration.uri});
    builder_->startElement(Optional(prefix), localName, Optional(uri), declarations, given);
    ++depth_;
    declared_.insert(declared_.end(), added.begin(), added.end());
}

void XmlBuilder::endElement()
{
    if (depth_ == 0)
        throw Misuse(BuilderText::tr("an end with no element open"));
    builder_->endElement();
    --depth_;
    std::erase_if(declared_, [this](const Declared &declared) { return declared.depth >= depth_; });
    rootEnded_ = depth_ == 0;
}

void XmlBuilder::addText(const QString &text)
{
    if (depth_ == 0)
        throw Misuse(BuilderText::tr("text outside the root element"));
    if (!builder_->text(text.toUtf8()))
        throw Error(Error::Kind::TooLarge,
                    BuilderText::tr("A text is longer than %1 characters").arg(TreeBuilder::kMaxTextBytes));
}

void XmlBuilder::addCdata(const QString &text)
{
    if (depth_ == 0)
        throw Misuse(BuilderText::tr("text outside the root element"));
    if (!builder_->cdata(text.toUtf8()))
        throw Error(Error::Kind::TooLarge,
                    BuilderText::tr("A text is longer than %1 characters").arg(TreeBuilder::kMaxTextBytes));
}

XmlNode XmlBuilder::finish()
{
    if (!rootEnded_)
        throw Misuse(BuilderText::tr("the root element is not ended"));
    std::shared_ptr<const CompactTree> tree = builder_->finish();
    const CompactTree::Index root = tree->documentElement();
    return XmlNode(std::move(tree), root);
}

} // namespace Tovrel
