#include "feed/Listing.h"

#include "core/Error.h"

#include <QCoreApplication>

namespace Tovrel {

namespace {

struct ListingText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Listing)
};

bool TakeRoot(const XmlNode &root, SharedState &state)
{
    state.rootNode = root;
    return state.rootNode.NodeName() == QLatin1String("rss");
}

} // namespace

bool TakeRssRoot(const XmlDocument &document, SharedState &state)
{
    return TakeRoot(document.DocumentElement(), state);
}

void TakeChannel(SharedState &state)
{
    state.channelNode = state.rootNode.FirstChild();
    // A bare <rss/> has no channel to read on from.
    if (!state.channelNode)
        throw Error(Error::Kind::Content, ListingText::tr("The feed has no channel"));
    state.feedTitle = ChildText(state.channelNode, QLatin1String("title"));
}

void StartEntryList(SharedState &state)
{
    state.currentBlog = std::make_shared<Tblog_class>();
    state.listedEntries.clear();
}

FeedEntries ListEntryLoop(SharedState &state)
{
    FeedEntries read = ReadEntriesFrom(state.itemNode, state.currentBlog.get());
    state.listedEntries.reserve(state.listedEntries.size() + size_t(read.entries.size()));
    for (const FeedEntry &entry : read.entries)
        state.listedEntries.push_back(entry.item);
    // The cursor rests where the reading stopped: past the last entry, or on
    // the one it could not read.
    state.itemNode =
        read.failure ? (read.entries.isEmpty() ? state.itemNode : read.entries.last().item.NextSibling()) : XmlNode();
    return read;
}

FeedListing ListFeed(const XmlDocument &XMLDocument1, SharedState &state, const QString &banner,
                     const std::function<void()> &replacing)
{
    return ListRoot(XMLDocument1.DocumentElement(), state, banner, replacing);
}

FeedListing ListRoot(const XmlNode &root, SharedState &state, const QString &banner,
                     const std::function<void()> &replacing)
{
    FeedListing listing;
    listing.isRss = TakeRoot(root, state);
    if (!listing.isRss)
        return listing;
    TakeChannel(state);
    listing.caption = state.feedTitle + QLatin1Char('_') + banner;
    state.itemNode = FindChild(state.channelNode, QLatin1String("item"));
    StartEntryList(state);
    if (replacing)
        replacing();
    listing.entries = ListEntryLoop(state);
    return listing;
}

} // namespace Tovrel
