#include "bench/FirstFrame.h"

#include "bench/CommandInput.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <xcb/xcb.h>

namespace Tovrel {

void AnswerOnDisplay(const QByteArray &line)
{
    if (const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    Answer(line);
}

FirstFrame::FirstFrame(QWidget &window, std::function<void()> shown) : window_(window), shown_(std::move(shown))
{
    window_.installEventFilter(this);
}

bool FirstFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &window_ && event->type() == QEvent::Paint && window_.windowHandle()
        && window_.windowHandle()->isExposed()) {
        window_.removeEventFilter(this);
        QMetaObject::invokeMethod(this, shown_, Qt::QueuedConnection);
    }
    return false;
}

} // namespace Tovrel
