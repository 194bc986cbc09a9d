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
    names_.append(QByteArray()); // id 0: no name
    nameIds_.insert(QByteArray(), 0);
    spaces_.append(Namespace{}); // id 0: no namespace
    spaceIds_.insert(0, 0);
    appendNode(Node{}); // the document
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
    for (Index child = nodes_[kDocument].first; child != kNone; child = nodes_[child].nextSibling)
        if (nodes_[child].kind == Kind::Element)
            return child;
    return kNone;
}

CompactTree::Index CompactTree::appendNode(const Node &node)
{
    charge(nodes_.append(node));
    return nodes_.size() - 1;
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
    const auto id = quint32(names_.size());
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
