#pragma once

#include "store/EntryTypes.h"
#include "webview/BrowserEngine.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Tovrel {

class ArchiveLines;
class BrowserView;
class CaptionLabel;
class LineListView;
class ReaderModel;
class StatusLine;

// What the archive window takes from the main window that owns it.
struct ArchiveWindowOptions {
    // Its body view: an entry view, whose page file is the archive's own.
    EngineViewOptions bodyView;
    // Whose page file that is (PageFilePath).
    QString pageOwner;
    // The one way the window opens a page in the user's web browser.
    std::function<void(const QString &)> openInWebBrowser;
    // Runs a command inside the application's error guard.
    std::function<void(const std::function<void()> &)> guarded;
    // Where its size is kept across runs; empty: nowhere.
    QString preferencesPath;
};

// 日志存档: every entry the reader has kept, searched as the user types,
// filtered by user and by marks, newest first; the entry chosen shown below
// the list from the store, so that it reads the same with no network. Its
// own window beside the main one, never modal; Esc closes it, and it keeps
// its size.
class ArchiveWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTypingPauseMs = 120;

    ArchiveWindow(ReaderModel &model, ArchiveWindowOptions options, QWidget *owner);
    ~ArchiveWindow() override;

    // Brings the window forward, the search box focused: with a feed, its
    // entries alone and nothing searched for; without, as it was left.
    void open(const QString &feed = {});
    BrowserView *bodyView() const { return body_; }

protected:
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void bindCommands();
    // The watched users and the others as the filter offers them, the
    // choice kept where it still stands.
    void fillUserFilter();
    // Lists the entries the controls ask for, from the newest.
    void search();
    ArchiveQuery query() const;
    void showLine(int row);
    void showEntry(const ArchivedEntry &entry);
    void showMenu(int row, QPoint globalPosition);
    void markUnread(int row);
    void toggleStar(int row);
    void showNextUnread();
    // Says what came of a command, on the status line and to a screen
    // reader.
    void tell(const QString &text);
    // Says how the list stands.
    void tellOutcome();
    void fitCaptions();
    // Keeps the window's size for the next run.
    void keepSize();

    ReaderModel &model_;
    ArchiveWindowOptions options_;
    QLineEdit *search_;
    QComboBox *users_;
    QCheckBox *unreadOnly_, *starredOnly_;
    LineListView *list_;
    ArchiveLines *lines_;
    CaptionLabel *title_, *address_, *time_;
    QLabel *note_;
    BrowserView *body_;
    QPushButton *openFull_;
    StatusLine *status_;
    QTimer typing_;
    QString shownLink_;
};

} // namespace Tovrel
