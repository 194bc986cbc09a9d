// The main window's event handlers. Each follows its command's steps; the
// work of each step is done by the subsystem that owns it.

#include "app/Desktop.h"
#include "app/Unit1.h"
#include "browser/ExternalBrowser.h"
#include "feed/EntryDisplay.h"
#include "feed/FeedAddresses.h"
#include "feed/Listing.h"
#include "watchlist/WatchList.h"

#include <QLineEdit>
#include <QListWidget>
#include <QWebEngineView>

namespace {

const QString kInformation = QStringLiteral("信息提示");
const QString kPermissionDenied = QStringLiteral("对不起，您无权访问该用户的日志");

} // namespace

void TForm1::FormCreate()
{
    WebBrowser2->setUrl(QUrl(QStringLiteral("http://") + settings_.SiteAddress + QStringLiteral("/")));
    OpenWatchList(XMLDocument2, shared, ListBox2);
    ListDefaultFeedAtStartUp();
}

void TForm1::ListDefaultFeedAtStartUp()
{
    XMLDocument1.Load(DefaultFeedAddress(settings_.SiteAddress));
    shared.sourceMode = QStringLiteral("rss");
    ListFeed(XMLDocument1, shared, this, ListBox1, ProductBanner(settings_.SiteAddress));
}

void TForm1::ListBox1Click()
{
    ShowSelectedEntry(shared, {ListBox1, Label2, Label3, Memo1, WebBrowser1, Label5});
}

void TForm1::ListBox2Click()
{
    if (ListBox2->count() == 0)
        return;
    shared.sourceMode = QStringLiteral("QQ");
    shared.watchNode = XMLDocument2.DocumentElement().ChildAt(ListBox2->currentRow());
    const QString number = ChildText(shared.watchNode, QStringLiteral("num"));
    XMLDocument1.Load(FeedAddressFor(settings_.FeedServiceHost, number));
    if (ListFeed(XMLDocument1, shared, this, ListBox1, ProductBanner(settings_.SiteAddress)) == ListingResult::NotRss)
        desktop_.ShowNotice(QStringLiteral("请确认对方已开通QQ空间!"), kInformation);
}

void TForm1::Button1Click()
{
    StartEntryList(shared, ListBox1);
    const QString number = Edit1->text();
    if (!number.isEmpty()) {
        XMLDocument1.Load(FeedAddressFor(settings_.FeedServiceHost, number));
        shared.sourceMode = QStringLiteral("QQ");
        Edit1->clear();
    } else {
        XMLDocument1.Load(DefaultFeedAddress(settings_.SiteAddress));
        shared.sourceMode = QStringLiteral("rss");
        desktop_.ShowNotice(QStringLiteral("请输入正确的QQ号码!"), kInformation);
    }

    if (!TakeRssRoot(XMLDocument1, shared)) {
        if (shared.rootNode.Text() == kPermissionDenied)
            desktop_.ShowNotice(kPermissionDenied, QString());
        return;
    }
    TakeChannel(shared);

    if (!shared.feedTitle.isEmpty() && !number.isEmpty()) {
        if (!WatchListHas(XMLDocument2, shared, number)) {
            const QString name = Edit2->text().isEmpty() ? shared.feedTitle : Edit2->text();
            AddWatchEntry(XMLDocument2, shared, name, number);
        } else {
            desktop_.ShowNotice(QStringLiteral("此用户已存在!"), kInformation);
        }
        FillWatchView(XMLDocument2, shared, ListBox2);
    }

    setWindowTitle(ProductBanner(settings_.SiteAddress));
    shared.itemNode = FindChild(shared.channelNode, QStringLiteral("item"));
    if (!shared.itemNode)
        desktop_.ShowNotice(QStringLiteral("对方没用日志"), QString());
    else
        ListEntryLoop(shared, ListBox1);
}

void TForm1::Button2Click()
{
    // The entry on display; before any display, the record of the listing.
    QString address;
    if (shared.displayedLink)
        address = *shared.displayedLink;
    else if (shared.currentBlog)
        address = shared.currentBlog->link;
    if (address.isEmpty())
        return;
    OpenInWebBrowser(address, [this](const QUrl &url) { return desktop_.OpenUrl(url); });
}

void TForm1::Button3Click()
{
    OpenInWebBrowser(HelpPageAddress(settings_.SiteAddress), [this](const QUrl &url) { return desktop_.OpenUrl(url); });
}
