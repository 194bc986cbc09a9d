#pragma once

#include "core/HttpFetch.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

class QWidget;

namespace Tovrel {

class FetchProgressDialog;

// How the window waits for a document. A fetch stays synchronous for the
// handler that asked for it, but the user is never trapped: meanwhile the
// window takes none of the user's input (no handler starts inside another)
// and shows a wait cursor; a fetch still waiting after its delay shows
// a small progress window over the main window's place, naming the address,
// with a cancel button (Esc cancels too). A cancelled fetch ends its handler
// silently. Closing the main window meanwhile cancels the fetch too. A
// progress window shown before the main window (at start-up) stays until
// another window of the program is on screen.
class FetchProgress : public QObject, public FetchWatcher {
public:
    // window is the main window, over whose place the progress window
    // appears; it need not be shown yet. delay: how long a fetch waits
    // before its progress window shows.
    FetchProgress(QWidget *window, std::chrono::milliseconds delay);
    ~FetchProgress() override;

    bool fetching() const { return bool(cancel_); }
    // Ends the fetch under way, if there is one.
    void cancel();
    // Runs action once no fetch waits: now, or after the fetch under way
    // and the handler waiting for it have ended. A box shown while a fetch
    // waits would take none of the user's input, and could not be closed.
    void afterFetch(const std::function<void()> &action);
    // The progress window while it is shown, for the tests.
    QWidget *progressWindow() const;

    void fetchStarted(const QString &address, const std::function<void()> &cancel) override;
    void fetchProgress(qint64 received, qint64 total) override;
    void fetchEnded() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showProgressWindow();
    // Ends the progress window, the wait cursor and the filtering of input.
    void endProgressWindow();
    bool belongsToProgressWindow(QObject *object) const;
    void runAfterFetch();

    QWidget *window_;
    QString address_;
    std::function<void()> cancel_;
    qint64 received_ = 0;
    qint64 total_ = -1;
    QTimer delay_;
    QPointer<FetchProgressDialog> dialog_;
    // The fetch has ended, its progress window still shown.
    bool holding_ = false;
    QList<std::function<void()>> afterFetch_;
};

} // namespace Tovrel
