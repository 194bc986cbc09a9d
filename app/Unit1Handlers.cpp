// The main window's event handlers. Each follows its command's steps; the
// work of each step is done by the subsystem that owns it, and the handler
// shows what that returns.

#include "app/BrowserView.h"
#include "app/CaptionLabel.h"
#include "app/Desktop.h"
#include "app/ListBox.h"
#include "app/ShownText.h"
#include "app/Unit1.h"
#include "app/WindowTexts.h"
#include "core/SiteAddresses.h"
#include "feed/EntryDisplay.h"
#include "feed/FeedEntries.h"
#include "feed/ListedFeed.h"
#include "feed/Listing.h"
#include "feed/PageFile.h"
#include "model/ReaderModel.h"
#include "watchlist/QqNumber.h"
#include "watchlist/WatchEntries.h"
#include "watchlist/WatchList.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace Tovrel {

void TForm1::FormCreate()
{
    WebBrowser2->setUrl(QUrl(HomePageAddress(settings_.SiteAddress)));
    appendWatchLines(OpenWatchList(XMLDocument2, shared));
    listDefaultFeed();
}

void TForm1::listDefaultFeed()
{
    const QString feed = DefaultFeedAddress(settings_.SiteAddress);
    XMLDocument1.Load(feed);
    shared.sourceMode = QStringLiteral("rss");
    showFeedListing(feed, ListFeed(XMLDocument1, shared, banner(), [this] { letGoOfEntryLines(); }));
}

void TForm1::ListBox1Click()
{
    if (ListBox1->count() == 0)
        return;
    const std::optional<EntryText> entry = EntryToShow(shared, ListBox1->currentRow());
    if (!entry)
        return;
    Label2->setCaption(entry->title());
    Label3->setCaption(entry->link());
    shared.displayedLink = entry->link();
    Memo1->setPlainText(entry->description());
    WritePageFile(pageOwner_, entry->description());
    WebBrowser1->setUrl(PageFileUrl(pageOwner_));
    Label5->setCaption(entry->updateTime());
    model_->markListedEntryRead(ListBox1->currentRow());
}

void TForm1::ListBox2Click()
{
    if (ListBox2->count() == 0)
        return;
    shared.sourceMode = QStringLiteral("QQ");
    shared.watchNode = XMLDocument2.DocumentElement().ChildAt(ListBox2->currentRow());
    const WatchEntry watched = ReadWatchEntry(shared.watchNode);
    const QString feed = watched.feed(settings_.FeedServiceHost);
    XMLDocument1.Load(feed);
    // A blog followed by address may write its feed in any format; it is
    // read into the shape every feed is listed in.
    const auto letGo = [this] { letGoOfEntryLines(); };
    const FeedListing listing = watched.isFeed()
        ? ListRoot(AsListedFeed(XMLDocument1.DocumentElement(), QUrl(feed)), shared, banner(), letGo)
        : ListFeed(XMLDocument1, shared, banner(), letGo);
    if (!showFeedListing(feed, listing))
        tellNoFeed();
}

void TForm1::Button1Click()
{
    // A number as the user wrote it: full-width digits and blanks around
    // it are taken; anything else is refused before any request.
    QString number;
    if (!Edit1->text().isEmpty()) {
        const std::optional<QString> written = QqNumber(Edit1->text());
        if (!written) {
            desktop_.showNotice(QStringLiteral("请输入正确的QQ号码!"), kInformation);
            return;
        }
        number = *written;
    }
    ListBox1->clear();
    StartEntryList(shared);
    const QString feed = number.isEmpty() ? DefaultFeedAddress(settings_.SiteAddress)
                                          : FeedAddressFor(settings_.FeedServiceHost, number);
    if (!number.isEmpty()) {
        XMLDocument1.Load(feed);
        shared.sourceMode = QStringLiteral("QQ");
        Edit1->clear();
    } else {
        XMLDocument1.Load(feed);
        shared.sourceMode = QStringLiteral("rss");
        desktop_.showNotice(QStringLiteral("请输入正确的QQ号码!"), kInformation);
    }

    if (!TakeRssRoot(XMLDocument1, shared)) {
        if (!number.isEmpty())
            tellNoFeed();
        return;
    }
    TakeChannel(shared);

    if (!shared.feedTitle.isEmpty() && !number.isEmpty()) {
        if (!WatchListHas(XMLDocument2, shared, number)) {
            const QString name = Edit2->text().isEmpty() ? shared.feedTitle : Edit2->text();
            AddWatchEntry(XMLDocument2, shared, name, number);
        } else {
            desktop_.showNotice(QStringLiteral("此用户已存在!"), kInformation);
        }
        FillWatchView();
    }

    setCaption(banner());
    shared.itemNode = FindChild(shared.channelNode, QStringLiteral("item"));
    if (!shared.itemNode)
        desktop_.showNotice(QStringLiteral("对方没用日志"), QString());
    else
        showEntryLines(feed, ListEntryLoop(shared));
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
    openInWebBrowser(address);
}

void TForm1::Button3Click()
{
    openInWebBrowser(HelpPageAddress(settings_.SiteAddress));
}

void TForm1::FormClose()
{
    // Nothing to do: the watch list was saved with each addition, and
    // closing the main window ends the program.
}

bool TForm1::showFeedListing(const QString &feed, const FeedListing &listing)
{
    if (!listing.isRss)
        return false;
    setCaption(listing.caption);
    showEntryLines(feed, listing.entries);
    return true;
}

void TForm1::tellNoFeed()
{
    if (IsPermissionDenied(shared.rootNode))
        desktop_.showNotice(kPermissionDenied, QString());
    else
        desktop_.showNotice(kNoOpenSpace, kInformation);
}

void TForm1::letGoOfEntryLines()
{
    ListBox1->clear();
    model_->clearListing();
}

void TForm1::showEntryLines(const QString &feed, const FeedEntries &entries)
{
    ListBox1->setLines(entries.titles());
    model_->recordListing(feed, shared.feedTitle, entries.entries);
    entries.rethrowFailure();
}

void TForm1::FillWatchView()
{
    ListBox2->clear();
    appendWatchLines(ReadWatchList(XMLDocument2, shared));
}

void TForm1::appendWatchLines(const WatchListRead &read)
{
    ListBox2->setLines(ListBox2->lines() + read.view.lines);
    model_->setWatchEntries(read.entries);
    showWatchLines();
    read.view.rethrowFailure();
}

void TForm1::setCaption(const QString &caption)
{
    // Qt takes "[*]" in a caption for the place of its modified mark and
    // leaves it out; doubled, it shows as it stands.
    setWindowTitle(ShownText(caption).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

QString TForm1::banner() const
{
    return ProductBanner(settings_.SiteAddress);
}

} // namespace Tovrel
