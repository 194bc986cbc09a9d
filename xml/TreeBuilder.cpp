#include "xml/TreeBuilder.h"

#include <algorithm>

namespace Tovrel {

namespace {

using Kind = CompactTree::Kind;

// White space as XML has it, the only kind a dropped text may hold.
bool AllBlank(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

} // namespace

TreeBuilder::TreeBuilder(ParseBudget *budget, bool namesStay)
    : tree_(std::make_unique<CompactTree>(budget)), namesStay_(namesStay)
{
    open_.push_back({CompactTree::kDocument, CompactTree::kNone, nullptr});
}

quint32 TreeBuilder::nameId(QByteArrayView name)
{
    if (!namesStay_)
        return tree_->nameId(name);
    KnownName &known = knownNames_[(reinterpret_cast<quintptr>(name.data()) >> 4) % knownNames_.size()];
    if (known.data != name.data() || known.size != name.size())
        known = {name.data(), name.size(), tree_->nameId(name)};
    return known.id;
}

quint32 TreeBuilder::optionalName(QByteArrayView name)
{
    return name.isNull() ? 0 : nameId(name);
}

CompactTree::Index TreeBuilder::addChild(const CompactTree::Node &node)
{
    const CompactTree::Index index = tree_->appendNode(node);
    Open &parent = open_.back();
    if (parent.lastChild == CompactTree::kNone)
        tree_->setFirstChild(parent.element, index);
    else
        tree_->setNextSibling(parent.lastChild, index);
    parent.lastChild = index;
    return index;
}

void TreeBuilder::endTextRun()
{
    if (!inTextRun_)
        return;
    inTextRun_ = false;
    if (runIsBlank_) {
        tree_->truncateText(runOffset_);
        return;
    }
    CompactTree::Node text;
    text.kind = Kind::Text;
    text.first = runOffset_;
    text.more = tree_->textSize() - runOffset_;
    addChild(text);
}

void TreeBuilder::startElement(QByteArrayView prefix, QByteArrayView localName, QByteArrayView uri,
                               std::span<const Declaration> declarations, std::span<const AttributeValue> attributes,
                               const void *scope)
{
    endTextRun();
    CompactTree::Node element;
    element.kind = Kind::Element;
    element.name = nameId(localName);
    element.space = tree_->spaceId({optionalName(prefix), optionalName(uri)});
    element.attributeCount = quint16(declarations.size() + attributes.size());
    element.more = tree_->attributeEnd();
    for (const Declaration &declaration : declarations) {
        const quint32 offset = tree_->appendText(declaration.uri);
        tree_->appendAttribute(
            {optionalName(declaration.prefix), CompactTree::kDeclaration, offset, quint32(declaration.uri.size())});
    }
    for (const AttributeValue &attribute : attributes) {
        const quint32 offset = tree_->appendText(attribute.value);
        tree_->appendAttribute({nameId(attribute.localName),
                                tree_->spaceId({optionalName(attribute.prefix), optionalName(attribute.uri)}), offset,
                                quint32(attribute.value.size())});
    }
    open_.push_back({addChild(element), CompactTree::kNone, scope});
}

void TreeBuilder::endElement()
{
    endTextRun();
    // The document itself is never ended: an entity's text that ends more
    // than it starts makes the document ill-formed, never a shorter tree.
    if (open_.size() <= 1)
        return;
    // An element of one text or CDATA section and no attributes holds its
    // text itself; that child, its only one, is the node appended last.
    const Open &ended = open_.back();
    const CompactTree::Node element = tree_->node(ended.element);
    if (element.attributeCount == 0 && element.first == ended.lastChild && ended.lastChild != CompactTree::kNone) {
        const CompactTree::Node text = tree_->node(ended.lastChild);
        if (text.kind == Kind::Text || text.kind == Kind::Cdata)
            tree_->foldText(ended.element, keptOnce(text));
    }
    open_.pop_back();
}

quint32 TreeBuilder::keptOnce(const CompactTree::Node &text)
{
    const QByteArrayView bytes = tree_->text(text);
    if (text.first + text.more != tree_->textSize())
        return text.first;
    for (const RecentText &recent : recentTexts_) {
        if (recent.length == text.more && tree_->textAt(recent.offset, recent.length) == bytes) {
            tree_->truncateText(text.first);
            return recent.offset;
        }
    }
    recentTexts_[nextRecent_] = {text.first, text.more};
    nextRecent_ = (nextRecent_ + 1) % recentTexts_.size();
    return text.first;
}

bool TreeBuilder::text(QByteArrayView bytes)
{
    if (!inTextRun_) {
        inTextRun_ = true;
        runIsBlank_ = true;
        runOffset_ = tree_->textSize();
    }
    tree_->appendText(bytes);
    runIsBlank_ = runIsBlank_ && AllBlank(bytes);
    return tree_->textSize() - runOffset_ <= kMaxTextBytes;
}

bool TreeBuilder::cdata(QByteArrayView bytes)
{
    // A section after blank text joins the section before that text, if
    // any: the blank text is dropped in any case.
    endTextRun();
    const CompactTree::Index last = open_.back().lastChild;
    if (last != CompactTree::kNone) {
        const CompactTree::Node previous = tree_->node(last);
        if (previous.kind == Kind::Cdata && previous.first + previous.more == tree_->textSize()) {
            tree_->appendText(bytes);
            tree_->extendText(last, quint32(bytes.size()));
            return tree_->node(last).more <= kMaxTextBytes;
        }
    }
    CompactTree::Node section;
    section.kind = Kind::Cdata;
    section.first = tree_->appendText(bytes);
    section.more = quint32(bytes.size());
    addChild(section);
    return section.more <= kMaxTextBytes;
}

void TreeBuilder::comment(QByteArrayView text)
{
    endTextRun();
    CompactTree::Node comment;
    comment.kind = Kind::Comment;
    comment.first = tree_->appendText(text);
    comment.more = quint32(text.size());
    addChild(comment);
}

void TreeBuilder::processingInstruction(QByteArrayView target, QByteArrayView data)
{
    endTextRun();
    CompactTree::Node instruction;
    instruction.kind = Kind::ProcessingInstruction;
    instruction.name = nameId(target);
    instruction.first = tree_->appendText(data);
    instruction.more = quint32(data.size());
    addChild(instruction);
}

void TreeBuilder::entityReference(QByteArrayView name)
{
    endTextRun();
    CompactTree::Node reference;
    reference.kind = Kind::EntityReference;
    reference.name = tree_->nameId(name);
    addChild(reference);
}

bool TreeBuilder::declaredIn(QByteArrayView prefix, const void *scope) const
{
    const std::optional<quint32> wanted = prefix.isNull() ? std::optional<quint32>(0) : tree_->findName(prefix);
    if (!wanted)
        return false;
    for (auto open = open_.rbegin(); open != open_.rend() && open->scope == scope; ++open) {
        const CompactTree::Node element = tree_->node(open->element);
        if (element.kind != Kind::Element)
            break;
        for (quint32 at = element.more; at < element.more + element.attributeCount; ++at) {
            const CompactTree::Attribute &attribute = tree_->attribute(at);
            if (attribute.space == CompactTree::kDeclaration && attribute.name == *wanted)
                return true;
        }
    }
    return false;
}

std::shared_ptr<const CompactTree> TreeBuilder::finish()
{
    endTextRun();
    open_.clear();
    return std::shared_ptr<const CompactTree>(std::move(tree_));
}

} // namespace Tovrel
