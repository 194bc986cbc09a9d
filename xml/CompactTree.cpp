#include "xml/CompactTree.h"

#include "xml/ParseBudget.h"

#include <cstring>
#include <limits>
#include <new>

namespace Tovrel {

namespace {

// What a name costs beside its bytes: its list entry, its hash entry and
// the block its bytes are in.
constexpr size_t kNameOverhead = 64;

} // namespace

CompactTree::CompactTree(ParseBudget *budget) : budget_(budget)
{
    static_assert(sizeof(Stored) == 16);
    names_.append(QByteArray()); // id 0: no name
    nameIds_.insert(QByteArray(), 0);
    spaces_.append(Namespace{}); // id 0: no namespace
    spaceIds_.insert(0, 0);
    appendNode(Node{}); // the document
}

CompactTree::Node CompactTree::node(Index index) const
{
    const Stored &stored = nodes_[index & ~kTextChild];
    const auto kind = quint8(stored.head >> kKindShift);
    const bool holdsText = kind == quint8(Kept::ElementWithText) || kind == quint8(Kept::ElementWithCdata);
    Node node;
    node.first = stored.first;
    node.more = stored.more;
    if (index & kTextChild) {
        node.kind = kind == quint8(Kept::ElementWithText) ? Kind::Text : Kind::Cdata;
        return node;
    }
    node.nextSibling = stored.head & kNextMask;
    if (kind == quint8(Kind::Element) || holdsText) {
        const Qualified qualified = qualified_[stored.label & kLabelMask];
        node.kind = Kind::Element;
        node.attributeCount = quint16(stored.label >> kCountShift);
        node.name = qualified.name;
        node.space = qualified.space;
        if (holdsText)
            node.first = index | kTextChild;
        return node;
    }
    node.kind = Kind(kind);
    node.name = stored.label;
    return node;
}

QByteArrayView CompactTree::name(quint32 id) const
{
    return names_.at(id);
}

std::optional<quint32> CompactTree::findName(QByteArrayView name) const
{
    const auto found = nameIds_.constFind(QByteArray::fromRawData(name.data(), name.size()));
    if (found == nameIds_.constEnd())
        return std::nullopt;
    return *found;
}

CompactTree::Index CompactTree::documentElement() const
{
    for (Index child = node(kDocument).first; child != kNone; child = node(child).nextSibling)
        if (node(child).kind == Kind::Element)
            return child;
    return kNone;
}

CompactTree::Index CompactTree::appendNode(const Node &node)
{
    // Indices stop short of the kind beside them, and so of the mark of a
    // text held in its element: far more nodes than any budget lets a
    // parse take.
    if (nodes_.size() >= kNextMask)
        throw std::bad_alloc();
    Stored stored;
    stored.head = quint32(node.kind) << kKindShift | node.nextSibling;
    stored.first = node.first;
    stored.more = node.more;
    if (node.kind == Kind::Element) {
        // An element has at most kMaxAttributes (ParseHandlers), a count
        // its part of the label holds with room to spare.
        if (node.attributeCount >> (32 - kCountShift))
            throw std::bad_alloc();
        stored.label = quint32(node.attributeCount) << kCountShift | qualifiedId(node.name, node.space);
    } else {
        stored.label = node.name;
    }
    charge(nodes_.append(stored));
    return nodes_.size() - 1;
}

void CompactTree::foldText(Index element, quint32 offset)
{
    const Stored text = nodes_[nodes_.size() - 1];
    const Kept kept = Kind(text.head >> kKindShift) == Kind::Text ? Kept::ElementWithText : Kept::ElementWithCdata;
    Stored &folded = nodes_[element];
    folded.head = quint32(kept) << kKindShift | (folded.head & kNextMask);
    folded.first = offset;
    folded.more = text.more;
    nodes_.dropLast();
}

quint32 CompactTree::appendAttribute(const Attribute &attribute)
{
    charge(attributes_.append(attribute));
    return attributes_.size() - 1;
}

quint32 CompactTree::nameId(QByteArrayView name)
{
    if (const std::optional<quint32> found = findName(name))
        return *found;
    const quint32 id = checkedId(names_.size());
    const QByteArray copy = name.toByteArray();
    names_.append(copy);
    nameIds_.insert(copy, id);
    charge(kNameOverhead + size_t(name.size()));
    return id;
}

quint32 CompactTree::spaceId(Namespace space)
{
    const quint64 key = quint64(space.prefix) << 32 | space.uri;
    if (const auto found = spaceIds_.constFind(key); found != spaceIds_.constEnd())
        return *found;
    const auto id = quint32(spaces_.size());
    spaces_.append(space);
    spaceIds_.insert(key, id);
    charge(kNameOverhead);
    return id;
}

quint32 CompactTree::qualifiedId(quint32 name, quint32 space)
{
    const quint64 key = quint64(name) << 32 | space;
    if (const auto found = qualifiedIds_.constFind(key); found != qualifiedIds_.constEnd())
        return *found;
    const quint32 id = checkedId(qualified_.size());
    qualified_.append({name, space});
    qualifiedIds_.insert(key, id);
    charge(kNameOverhead);
    return id;
}

quint32 CompactTree::checkedId(qsizetype id) const
{
    // Some eight million names: each costs the budget more than its bytes,
    // so no budget lets a parse make that many.
    if (quint64(id) > kLabelMask)
        throw std::bad_alloc();
    return quint32(id);
}

quint32 CompactTree::appendText(QByteArrayView bytes)
{
    const quint32 offset = textSize_;
    // Offsets are 32 bits wide: far more than any budget lets a parse take.
    if (quint64(offset) + quint64(bytes.size()) > std::numeric_limits<quint32>::max())
        throw std::bad_alloc();
    charge(text_.reserve(size_t(offset) + size_t(bytes.size())));
    if (!bytes.isEmpty())
        std::memcpy(text_.data() + offset, bytes.data(), size_t(bytes.size()));
    textSize_ = offset + quint32(bytes.size());
    return offset;
}

void CompactTree::charge(size_t bytes)
{
    if (budget_ && bytes)
        budget_->charge(qint64(bytes));
}

} // namespace Tovrel
