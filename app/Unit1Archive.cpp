// The archive window as the main window opens it (Ctrl+F, 日志存档… in the
// entry list's menu and a watch line's), and the marks of one entry in the
// entry list: 标为未读, 加入收藏 or 取消收藏, and N for the next unread entry.

#include "app/ArchiveWindow.h"
#include "app/BrowserView.h"
#include "app/EngineLoader.h"
#include "app/EntryCommands.h"
#include "app/EntryLineDelegate.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "app/WindowTexts.h"
#include "feed/PageFile.h"
#include "model/ReaderModel.h"

#include <QCoreApplication>
#include <QMenu>
#include <QShortcut>
#include <QToolTip>

namespace Tovrel {

namespace {

struct EntryListText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::EntryList)
};

} // namespace

void TForm1::connectArchive()
{
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] { guarded([this] { openArchive(); }); });
    ListBox1->setItemDelegate(new EntryLineDelegate(ListBox1));
    // The marks call the model's methods by name, not through a pointer to
    // a member: built with both the address and the dynamic type checks
    // (-fsanitize=address,vptr), GCC 12 compiles (model_->*mark)(row) in
    // here into a call on an address it never loaded, which crashes.
    const auto onCurrentLine = [this](auto mark) {
        return [this, mark] {
            if (const int row = ListBox1->currentRow(); row >= 0)
                guarded([&mark, row] { mark(row); });
        };
    };
    BindEntryKeys(ListBox1,
                  {onCurrentLine([this](int row) { model_->markListedEntryUnread(row); }),
                   onCurrentLine([this](int row) { model_->toggleListedEntryStar(row); }),
                   [this] { guarded(&TForm1::showNextUnreadEntry); }});
    // What N said of the list holds until another line is current.
    connect(ListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ListBox1->setAccessibleDescription(QString()); });
}

void TForm1::openArchive(const QString &feed)
{
    if (!archive_) {
        // The archive shows its entry from a page file of its own, beside
        // the entry view's.
        const QString owner = pageOwner_ + QStringLiteral("\narchive");
        EngineViewOptions body = viewOptions(EngineViewOptions::Kind::Entry);
        try {
            body.pageFile = PageFileUrl(owner);
        } catch (const Error &) {
            body.pageFile.clear();
        }
        archive_ = new ArchiveWindow(*model_,
                                     {body, owner, [this](const QString &address) { openInWebBrowser(address); },
                                      [this](const std::function<void()> &command) { guarded(command); },
                                      settings_.preferencesPath},
                                     this);
        if (WebBrowser1->engineWidget())
            archive_->bodyView()->attach(LoadBrowserEngine());
    }
    archive_->open(feed);
}

void TForm1::showEntryListMenu(int row)
{
    QMenu menu(this);
    if (row >= 0) {
        AddMarkActions(
            menu, model_->listedMarks(row),
            [this, row] { guarded([this, row] { model_->markListedEntryUnread(row); }); },
            [this, row] { guarded([this, row] { model_->toggleListedEntryStar(row); }); });
        menu.addSeparator();
    }
    const QString feed = model_->listedFeed();
    QAction *markAll =
        menu.addAction(kMarkAllRead, this, [this, feed] { guarded([this, feed] { model_->markFeedRead(feed); }); });
    markAll->setEnabled(!feed.isEmpty() && ListBox1->count() > 0);
    menu.addAction(kOpenArchive, this, [this] { guarded([this] { openArchive(); }); });
    menu.exec(QCursor::pos());
}

void TForm1::showNextUnreadEntry()
{
    const int next = model_->nextUnreadListedLine(ListBox1->currentRow());
    if (next < 0) {
        // Said where the user looks, and to a screen reader, without a box.
        const QString none = EntryListText::tr("No unread entry below this one.");
        ListBox1->setAccessibleDescription(none);
        QToolTip::showText(ListBox1->mapToGlobal(QPoint(0, ListBox1->height())), none, ListBox1);
        return;
    }
    ListBox1->selectRow(next);
    ListBox1Click();
}

} // namespace Tovrel
