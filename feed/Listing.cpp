#include "feed/Listing.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <optional>

namespace Tovrel {

namespace {

struct ListingText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Listing)
};

// The fields of the entries the loop reads, in turn, into the blog record.
// Each entry's fields are read and checked when the loop comes to them, but
// the record keeps only the last entry's, so only the titles (the lines) are
// converted as the loop goes; the other fields of the entry read last are
// converted when the loop ends, whether it ends at the last entry or at one
// whose field fails: the record then holds what it would have held had
// every field been converted when it was read.
class EntryFields {
public:
    explicit EntryFields(Tblog_class &blog) : blog_(blog) {}
    EntryFields(const EntryFields &) = delete;
    EntryFields &operator=(const EntryFields &) = delete;

    const QString &read(const XmlNode &item)
    {
        blog_.title = ChildText(item, QLatin1String("title"));
        link_ = ChildTextNode(item, QLatin1String("link"));
        description_ = ChildTextNode(item, QLatin1String("description"));
        pubDate_ = ChildTextNode(item, QLatin1String("pubDate"));
        return blog_.title;
    }

    // Converts what read() has only checked into the record.
    void complete()
    {
        writeInto(blog_.link, link_);
        writeInto(blog_.description, description_);
        writeInto(blog_.pubDate, pubDate_);
    }

private:
    static void writeInto(QString &field, const std::optional<XmlNode> &text)
    {
        if (text)
            field = *text ? text->Text() : QString();
    }

    Tblog_class &blog_;
    std::optional<XmlNode> link_, description_, pubDate_;
};

} // namespace

bool TakeRssRoot(const XmlDocument &document, SharedState &state)
{
    state.rootNode = document.DocumentElement();
    return state.rootNode.NodeName() == QLatin1String("rss");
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

LinesRead ListEntryLoop(SharedState &state)
{
    LinesRead read;
    EntryFields fields(*state.currentBlog);
    try {
        while (state.itemNode) {
            read.lines.append(fields.read(state.itemNode));
            state.listedEntries.push_back(state.itemNode);
            state.itemNode = state.itemNode.NextSibling();
        }
    } catch (...) {
        read.failure = std::current_exception();
    }
    fields.complete();
    return read;
}

FeedListing ListFeed(const XmlDocument &XMLDocument1, SharedState &state, const QString &banner)
{
    FeedListing listing;
    listing.isRss = TakeRssRoot(XMLDocument1, state);
    if (!listing.isRss)
        return listing;
    TakeChannel(state);
    listing.caption = state.feedTitle + QLatin1Char('_') + banner;
    state.itemNode = FindChild(state.channelNode, QLatin1String("item"));
    StartEntryList(state);
    listing.entries = ListEntryLoop(state);
    return listing;
}

} // namespace Tovrel
