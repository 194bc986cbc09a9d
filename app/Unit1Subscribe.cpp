// Subscribing to a blog by its address: 订阅网址… in the watch view's menu,
// or Ctrl+N. The address may be a feed's, or a page's that names its feeds;
// the feed is watched under the remark given, else under its own title.

#include "app/Desktop.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "app/WindowTexts.h"
#include "feed/FeedAtAddress.h"
#include "watchlist/FeedAddress.h"
#include "watchlist/WatchList.h"

#include <QCoreApplication>
#include <QUrl>

namespace Tovrel {

namespace {

struct SubscribeText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Subscribe)
};

const QString kAlreadyWatched = QStringLiteral("此用户已存在!");

// A line of the list of feeds a page names: its title, else its address.
QString ChoiceLine(const FeedLink &link)
{
    const QString address = link.url.toString();
    return link.title.trimmed().isEmpty() ? address : link.title.simplified() + QStringLiteral(" — ") + address;
}

} // namespace

void TForm1::subscribeToAddress()
{
    WatchRoot(XMLDocument2); // without a list, says so before asking
    const std::optional<Subscription> asked = desktop_.askSubscription();
    if (!asked)
        return;
    QString address = NormalizedFeedAddress(asked->address);
    if (address.isEmpty()) {
        desktop_.showNotice(SubscribeText::tr("Enter the address of a feed or of a web page, beginning with "
                                              "http:// or https://."),
                            kInformation);
        return;
    }
    if (WatchListHasFeed(XMLDocument2, address)) {
        desktop_.showNotice(kAlreadyWatched, kInformation);
        return;
    }
    const FetchPolicy policy = windowFetchPolicy();
    FeedAtAddress found = FetchFeedAtAddress(address, policy);
    if (!found.feed) {
        if (found.links.isEmpty()) {
            desktop_.showNotice(SubscribeText::tr("%1 is a web page that names no feed.").arg(address), kInformation);
            return;
        }
        qsizetype chosen = 0;
        if (found.links.size() > 1) {
            QStringList lines;
            for (const FeedLink &link : found.links)
                lines << ChoiceLine(link);
            const std::optional<qsizetype> answer = desktop_.askChoice(
                QStringLiteral("订阅网址"), SubscribeText::tr("This page names several feeds. Subscribe to:"), lines);
            if (!answer)
                return;
            chosen = *answer;
        }
        address = NormalizedFeedAddress(found.links.at(chosen).url.toString());
        if (WatchListHasFeed(XMLDocument2, address)) {
            desktop_.showNotice(kAlreadyWatched, kInformation);
            return;
        }
        found = FetchFeedAtAddress(address, policy);
        if (!found.feed) {
            desktop_.showNotice(SubscribeText::tr("%1 is not a feed.").arg(address), kInformation);
            return;
        }
    }
    const QString title = ChildText(found.feed.FirstChild(), QStringLiteral("title")).simplified();
    const QString name = !asked->remark.isEmpty() ? asked->remark : !title.isEmpty() ? title : QUrl(address).host();
    AddFeedEntry(XMLDocument2, name, address);
    FillWatchView();
    // The new line is shown as a click on it shows it.
    ListBox2->selectRow(ListBox2->count() - 1);
    ListBox2Click();
}

} // namespace Tovrel
