#include "feed/EntryDisplay.h"

namespace Tovrel {

EntryText::EntryText(const XmlNode &item)
{
    try {
        for (const char *name : {"title", "link", "description", "pubDate"}) {
            fields_[read_] = ChildText(item, QLatin1String(name));
            ++read_;
        }
        fields_[3].prepend(kUpdateTimePrefix);
    } catch (...) {
        failure_ = std::current_exception();
    }
}

const QString &EntryText::field(int index) const
{
    if (index >= read_)
        std::rethrow_exception(failure_);
    return fields_[index];
}

std::optional<EntryText> EntryToShow(SharedState &state, int line)
{
    // A line shows the entry the listing read for it, not a node found by
    // counting the channel's children again: feeds differ in how many
    // children come before the first entry, and after a failed load the
    // channel may no longer be the one listed.
    if (line < 0 || line >= int(state.listedEntries.size()))
        return std::nullopt;
    state.itemNode = state.listedEntries[size_t(line)];
    if (!state.itemNode.IsElement() || state.itemNode.NodeName() != QLatin1String("item"))
        return std::nullopt;
    return EntryText(state.itemNode);
}

} // namespace Tovrel
