#pragma once

#include "app/FetchProgress.h"
#include "app/Preferences.h"
#include "app/Settings.h"
#include "feed/SharedState.h"
#include "webview/BrowserEngine.h"
#include "xml/XmlDocument.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace Tovrel {

class ArchiveWindow;
class CaptionLabel;
class ClientArea;
class Desktop;
class ListBox;
class BrowserView;
class ReaderModel;
struct FeedEntries;
struct FeedListing;
struct Notice;
struct WatchListRead;

// The main window. Creating it runs FormCreate; every handler runs inside
// the application-wide error guard. The handlers follow their commands'
// steps: the subsystems do the work and return what to show, and the
// handlers show it on the controls. The reader's state beside them (the
// read marks, the check of every watched user) is the model's, which the
// window shows as it signals.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    TForm1(const Settings &settings, Desktop &desktop, QWidget *parent = nullptr);
    ~TForm1() override;

    QLabel *Label1, *Label4, *Label6, *Label7, *Label8;
    CaptionLabel *Label2, *Label3, *Label5; // the entry's title, address and update time
    QLineEdit *Edit1, *Edit2;
    QPushButton *Button1, *Button2, *Button3;
    ListBox *ListBox1, *ListBox2;
    QPlainTextEdit *Memo1;
    BrowserView *WebBrowser1, *WebBrowser2;
    // The surface the controls are placed on, at their designed places; the
    // window shows it scrolled where the screen has no room for it whole.
    ClientArea *clientArea() const { return clientArea_; }

    // How a document fetch waits; declared before the documents that use it.
    FetchProgress fetchProgress;

    XmlDocument XMLDocument1; // the feed most recently requested
    XmlDocument XMLDocument2; // the watch list

    SharedState shared;

    void FormCreate();
    void FormClose();
    void ListBox1Click();
    void ListBox2Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    // The third step of FormCreate: the default feed, listed.
    void listDefaultFeed();
    // Loads the browser engine and brings the two browser views to life;
    // each then shows the address it was last given. The program does this
    // once its window is on screen.
    void startBrowserEngine();
    // Starts the browser engine as soon as the window has been drawn.
    void startBrowserEngineOnceShown();

    // The read marks, the check and its schedule.
    ReaderModel &model() const { return *model_; }
    // The file the entry view shows the entry on display from: this copy's
    // own, named after its watch list.
    QString pageFile() const;

signals:
    // The window has closed: the program ends.
    void closed();

public:
protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    static constexpr QPoint kDesignedPosition{229, 50};
    static constexpr QSize kDesignedSize{954, 668};

    void createControls();
    // Sizes and places the window so that the whole of it, frame and all,
    // is on its screen; again once the frame has changed.
    void fitToScreen();
    void fitToFrame();
    // The one way the window opens a page in the user's web browser: the
    // links of both views, 查看完整版 and 使用帮助. A browser that cannot be
    // started is reported once no fetch waits.
    void openInWebBrowser(const QString &address);
    // Ctrl+= and Ctrl++ zoom the entry view in, Ctrl+- out, Ctrl+0 back to
    // its size (Unit1Keys.cpp).
    void connectZoomKeys();
    EngineViewOptions viewOptions(EngineViewOptions::Kind kind);
    // The browser views the engine brings to life: the window's two, and
    // the archive's once it is made.
    QList<BrowserView *> browserViews() const;
    QList<QWidget *> tabOrder() const;
    void connectHandlers();
    // Runs a handler inside the application-wide error guard; then what the
    // read state met meanwhile is told.
    void guarded(const std::function<void()> &handler);
    void guarded(void (TForm1::*handler)());
    void guarded(void (TForm1::*command)(int), int row);

    // The watch view's menu and keys (Unit1WatchCommands.cpp); row is a line
    // of the watch view, -1 for none.
    void connectWatchCommands();
    void showWatchMenu(int row, QPoint globalPosition);
    void stopWatching(int row);
    void changeRemark(int row);
    void checkWatchedUser(int row);
    void subscribeToAddress();
    void importWatchList();
    void exportWatchList();

    // The read state as the window shows it (Unit1ReadState.cpp): the
    // listed feed's unread entries drawn bold, the watched users with
    // unread entries or a failed check, entries marked read.
    void connectModel();
    void markWatchedUserRead(int row);
    void showEntryListMenu(int row);
    void showWatchLine(int line);
    void showWatchLines();
    void showListedLine(int line);
    void showListedLines();
    // The archive window and the entry list's marks (Unit1Archive.cpp):
    // Ctrl+F, the keys of the entry list, N for its next unread entry.
    void connectArchive();
    // Opens the archive window, with a feed on that user's entries alone.
    void openArchive(const QString &feed = {});
    void showNextUnreadEntry();
    // The store's trouble, in one error box a run.
    void tellStoreProblem();
    // The check of every watched user (Unit1Check.cpp): the busy bar, F5,
    // the notification of new entries.
    void connectCheck();
    void checkEveryUser();
    void tellNewEntries(const Notice &notice);
    void openNotifiedUser(const QString &feed);

    // 设置 (Unit1Preferences.cpp): its dialog from the watch view's menu or
    // Ctrl+, and what the user chose, kept and applied at once.
    void connectPreferences();
    void changePreferences();
    // The check's interval and the proxy of the fetches from now on; whether
    // new entries are notified.
    void applyPreferences(const Preferences &preferences);
    // How the window's own fetches go: within its time, through the
    // user's proxy, the window waiting.
    FetchPolicy windowFetchPolicy();

    // Shows what a listing of feed returned; false, showing nothing, for a
    // root other than "rss".
    bool showFeedListing(const QString &feed, const FeedListing &listing);
    // A user's reply that was no feed: the service's refusal as it says it,
    // else that the user has no open space.
    void tellNoFeed();
    // Empties the entry list, and what the model knows of its lines, for a
    // listing that replaces them.
    void letGoOfEntryLines();
    // Replaces the entry list's lines with the entries of feed, marked as
    // the model has them; then the error the listing ended on.
    void showEntryLines(const QString &feed, const FeedEntries &entries);
    // Empties the watch view and shows every entry again.
    void FillWatchView();
    // Adds the watch list's lines to the watch view; then the error the
    // reading ended on.
    void appendWatchLines(const WatchListRead &read);
    void setCaption(const QString &caption);
    QString banner() const;

    Settings settings_;
    Desktop &desktop_;
    Preferences preferences_;
    // Whose page file the entry view's is: the watch list's, as the program
    // found it at start-up.
    QString pageOwner_;
    ClientArea *clientArea_;
    // The frame the window was last fitted with: the window manager makes
    // it known only once the window is on screen.
    QMargins fittedFrame_;
    bool startEngineOnPaint_ = false;

    ReaderModel *model_;
    ArchiveWindow *archive_ = nullptr; // made when first opened
    QProgressBar *checkBar_ = nullptr;
};

} // namespace Tovrel
