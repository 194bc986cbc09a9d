// The watch view's own commands: stop watching a user, change a remark,
// subscribe to a blog by address (Ctrl+N, Unit1Subscribe.cpp), import and
// export the list, and 设置 (Ctrl+,, Unit1Preferences.cpp). A right click on a line, the Menu key or
// Shift+F10 offer them in a menu; Delete and F2 run the first two on the
// current line. The watch list does the work and the view is filled again
// from what it holds.

#include "app/Desktop.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "app/WindowTexts.h"
#include "model/ReaderModel.h"
#include "watchlist/WatchList.h"
#include "watchlist/WatchListEdits.h"
#include "watchlist/WatchListImport.h"
#include "watchlist/WatchListOpml.h"

#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QShortcut>

namespace Tovrel {

namespace {

struct WatchCommandsText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::WatchCommands)
};

struct PreferencesText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Preferences)
};

} // namespace

void TForm1::connectWatchCommands()
{
    connect(ListBox2, &ListBox::menuRequested, this, &TForm1::showWatchMenu);
    const auto onCurrentLine = [this](const QKeySequence &keys, void (TForm1::*command)(int)) {
        auto *shortcut = new QShortcut(keys, ListBox2);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command] {
            if (ListBox2->currentRow() >= 0)
                guarded(command, ListBox2->currentRow());
        });
    };
    auto *subscribe = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(subscribe, &QShortcut::activated, this, [this] { guarded(&TForm1::subscribeToAddress); });
    onCurrentLine(QKeySequence::Delete, &TForm1::stopWatching);
    onCurrentLine(QKeySequence(Qt::Key_F2), &TForm1::changeRemark);
}

void TForm1::showWatchMenu(int row, QPoint globalPosition)
{
    QMenu menu(this);
    if (row >= 0) {
        menu.addAction(QStringLiteral("取消关注"), this, [this, row] { guarded(&TForm1::stopWatching, row); });
        menu.addAction(QStringLiteral("修改备注…"), this, [this, row] { guarded(&TForm1::changeRemark, row); });
        menu.addAction(kMarkAllRead, this, [this, row] { guarded(&TForm1::markWatchedUserRead, row); });
        menu.addAction(QStringLiteral("检查此用户"), this, [this, row] { guarded(&TForm1::checkWatchedUser, row); });
        menu.addAction(kOpenArchive, this,
                       [this, row] { guarded([this, row] { openArchive(model_->feedOfLine(row)); }); });
        menu.addSeparator();
    }
    menu.addAction(QStringLiteral("检查全部"), this, [this] { guarded(&TForm1::checkEveryUser); });
    menu.addAction(QStringLiteral("订阅网址…"), this, [this] { guarded(&TForm1::subscribeToAddress); });
    menu.addAction(QStringLiteral("导入关注列表…"), this, [this] { guarded(&TForm1::importWatchList); });
    menu.addAction(QStringLiteral("导出关注列表…"), this, [this] { guarded(&TForm1::exportWatchList); });
    menu.addSeparator();
    menu.addAction(PreferencesText::tr("Settings…"), this, [this] { guarded(&TForm1::changePreferences); });
    menu.exec(globalPosition);
}

void TForm1::stopWatching(int row)
{
    const QString line = ListBox2->lines().value(row);
    if (!desktop_.askQuestion(QStringLiteral("确定不再关注 ") + line + QStringLiteral(" 吗？"), kInformation))
        return;
    RemoveWatchEntry(XMLDocument2, shared, row);
    FillWatchView();
    // The line after the one removed is current, or the one before it when
    // it was the last, so that Delete goes on with the next.
    ListBox2->selectRow(std::min(row, ListBox2->count() - 1));
}

void TForm1::changeRemark(int row)
{
    const std::optional<QString> remark = desktop_.askRemark(WatchEntryName(XMLDocument2, row));
    if (!remark)
        return;
    if (!RenameWatchEntry(XMLDocument2, row, *remark)) {
        desktop_.showNotice(QStringLiteral("备注不能为空!"), kInformation);
        return;
    }
    FillWatchView();
    ListBox2->selectRow(row); // F2 and Delete go on acting on it
}

void TForm1::checkWatchedUser(int row)
{
    model_->checkLine(row);
}

void TForm1::importWatchList()
{
    WatchRoot(XMLDocument2); // without a list, says so before a file is chosen
    const std::optional<QString> file =
        desktop_.askOpenFileName(WatchCommandsText::tr("Import Watch List"), QDir::homePath(),
                                 WatchCommandsText::tr("OPML files and watch lists (*.opml *.xml);;All files (*)"));
    if (!file)
        return;
    const ImportCounts counts = ImportWatchList(XMLDocument2, *file, settings_.FeedServiceHost);
    if (counts.added > 0)
        FillWatchView();
    desktop_.showNotice(QStringLiteral("导入了 %1 个订阅；%2 个已在关注列表中；%3 个无法识别的条目。")
                            .arg(counts.added)
                            .arg(counts.alreadyWatched)
                            .arg(counts.unrecognised),
                        kInformation);
}

void TForm1::exportWatchList()
{
    WatchRoot(XMLDocument2); // without a list, says so before a file is chosen
    const std::optional<QString> file = desktop_.askSaveFileName(
        WatchCommandsText::tr("Export Watch List"), QDir::home().filePath(QStringLiteral("关注列表.opml")),
        WatchCommandsText::tr("OPML files (*.opml);;All files (*)"));
    if (file)
        ExportWatchList(XMLDocument2, settings_.FeedServiceHost, *file);
}

} // namespace Tovrel
