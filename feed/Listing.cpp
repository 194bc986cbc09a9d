#include "feed/Listing.h"

#include "xml/Error.h"

#include <QListWidget>
#include <QSignalBlocker>

bool TakeRssRoot(const XmlDocument &document, SharedState &state)
{
    state.rootNode = document.DocumentElement();
    return state.rootNode.NodeName() == QLatin1String("rss");
}

void TakeChannel(SharedState &state)
{
    state.channelNode = state.rootNode.FirstChild();
    if (!state.channelNode)
        throw Error(QStringLiteral("The feed has no channel"));
    state.feedTitle = ChildText(state.channelNode, QStringLiteral("title"));
}

void StartEntryList(SharedState &state, QListWidget *ListBox1)
{
    state.currentBlog = std::make_shared<Tblog_class>();
    state.listedEntries.clear();
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
}

void ListEntryLoop(SharedState &state, QListWidget *ListBox1)
{
    // Lines are added in one go: adding a feed of many entries line by line
    // would relayout the list for each of them.
    QStringList lines;
    const auto addLines = [&] {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->addItems(lines);
    };
    Tblog_class &blog = *state.currentBlog;
    try {
        while (state.itemNode) {
            blog.title = ChildText(state.itemNode, QStringLiteral("title"));
            blog.link = ChildText(state.itemNode, QStringLiteral("link"));
            blog.description = ChildText(state.itemNode, QStringLiteral("description"));
            blog.pubDate = ChildText(state.itemNode, QStringLiteral("pubDate"));
            lines.append(blog.title);
            state.listedEntries.push_back(state.itemNode);
            state.itemNode = state.itemNode.NextSibling();
        }
    } catch (...) {
        addLines(); // the entries read before the failing one stay listed
        throw;
    }
    addLines();
}

ListingResult ListFeed(const XmlDocument &XMLDocument1, SharedState &state, QWidget *window, QListWidget *ListBox1,
                       const QString &banner)
{
    if (!TakeRssRoot(XMLDocument1, state))
        return ListingResult::NotRss;
    TakeChannel(state);
    window->setWindowTitle(state.feedTitle + QLatin1Char('_') + banner);
    state.itemNode = FindChild(state.channelNode, QStringLiteral("item"));
    StartEntryList(state, ListBox1);
    ListEntryLoop(state, ListBox1);
    return ListingResult::Listed;
}
