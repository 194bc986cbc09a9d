#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>
#include <functional>

// Calls shown once, when a window is on screen: the window system has
// exposed it, and its first frame is drawn and sent to the window system.
// The window's first paint event is seen before the window handles it; Qt
// paints every widget of that frame and sends it in one go, so a call
// queued from there runs after the frame went out and before anything the
// paint itself queued (the program's window queues the browser engine's
// start from its first paint).
class FirstFrame : public QObject {
public:
    FirstFrame(QWidget &window, std::function<void()> shown) : window_(window), shown_(std::move(shown))
    {
        window_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint && window_.windowHandle()
            && window_.windowHandle()->isExposed()) {
            window_.removeEventFilter(this);
            QMetaObject::invokeMethod(this, shown_, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget &window_;
    std::function<void()> shown_;
};
