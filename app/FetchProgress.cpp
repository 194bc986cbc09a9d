#include "app/FetchProgress.h"

#include "app/FetchProgressDialog.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

namespace Tovrel {

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut: // a key bound to a command reaches its shortcut, not the focus
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::InputMethod: return true;
    default: return false;
    }
}

} // namespace

FetchProgress::FetchProgress(QWidget *window, std::chrono::milliseconds delay) : window_(window)
{
    delay_.setSingleShot(true);
    delay_.setInterval(delay);
    connect(&delay_, &QTimer::timeout, this, &FetchProgress::showProgressWindow);
}

FetchProgress::~FetchProgress()
{
    delete dialog_.data();
}

void FetchProgress::cancel()
{
    if (cancel_) {
        const std::function<void()> cancel = cancel_;
        cancel();
    }
}

void FetchProgress::afterFetch(const std::function<void()> &action)
{
    if (fetching())
        afterFetch_ << action;
    else
        action();
}

void FetchProgress::runAfterFetch()
{
    // Another fetch may have started meanwhile: the actions then wait for
    // that one.
    const QList<std::function<void()>> actions = std::exchange(afterFetch_, {});
    for (const std::function<void()> &action : actions)
        afterFetch(action);
}

QWidget *FetchProgress::progressWindow() const
{
    return dialog_ && dialog_->isVisible() ? dialog_.data() : nullptr;
}

void FetchProgress::fetchStarted(const QString &address, const std::function<void()> &cancel)
{
    if (holding_)
        endProgressWindow();
    address_ = address;
    cancel_ = cancel;
    received_ = 0;
    total_ = -1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    delay_.start();
}

void FetchProgress::fetchProgress(qint64 received, qint64 total)
{
    received_ = received;
    total_ = total;
    if (dialog_)
        dialog_->showReceived(received, total);
}

void FetchProgress::fetchEnded()
{
    delay_.stop();
    cancel_ = nullptr;
    // A progress window of its own was shown before the main window (at
    // start-up), and the listing of what was fetched may take seconds more:
    // it stays, and the program looks busy, until another of its windows is
    // on screen (the main window, or a box), so that the program never
    // vanishes from the screen meanwhile.
    if (dialog_ && dialog_->isVisible() && !dialog_->parentWidget())
        holding_ = true;
    else
        endProgressWindow();
    // The handler that waited goes on first.
    if (!afterFetch_.isEmpty())
        QTimer::singleShot(0, this, &FetchProgress::runAfterFetch);
}

void FetchProgress::endProgressWindow()
{
    holding_ = false;
    delete dialog_.data();
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void FetchProgress::showProgressWindow()
{
    // A window of its own while the main window is not shown yet (at
    // start-up): made the child of a window not yet shown, it would hold up
    // that window's first appearance by most of a second.
    dialog_ = new FetchProgressDialog(address_, window_->isVisible() ? window_ : nullptr);
    connect(dialog_, &QDialog::rejected, this, &FetchProgress::cancel);
    dialog_->showReceived(received_, total_);
    dialog_->adjustSize();
    // Over the main window's place, whether or not it is shown yet.
    dialog_->move(window_->geometry().center() - dialog_->rect().center());
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    // The pointer may rest on the cancel button: an arrow that shows the
    // program is busy, rather than the wait cursor that says clicks are
    // not taken.
    QApplication::changeOverrideCursor(Qt::BusyCursor);
}

bool FetchProgress::belongsToProgressWindow(QObject *object) const
{
    if (!dialog_)
        return false;
    if (auto *widget = qobject_cast<QWidget *>(object))
        return widget->window() == dialog_;
    if (auto *window = qobject_cast<QWindow *>(object))
        return window == dialog_->windowHandle();
    return false;
}

bool FetchProgress::eventFilter(QObject *watched, QEvent *event)
{
    if (fetching() && IsUserInput(event->type()) && !belongsToProgressWindow(watched))
        return true;
    // Another window's first frame is drawn as its exposure is handled:
    // the progress window goes once that frame is out, not before.
    if (holding_ && event->type() == QEvent::Expose && !belongsToProgressWindow(watched))
        if (const auto *exposed = qobject_cast<QWindow *>(watched); exposed && exposed->isExposed())
            QTimer::singleShot(0, this, [this] {
                if (holding_)
                    endProgressWindow();
            });
    return QObject::eventFilter(watched, event);
}

} // namespace Tovrel
