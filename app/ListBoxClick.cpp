#include "app/ListBoxClick.h"

#include <QEvent>
#include <QListWidget>

namespace {

// A mouse press moves the current line before the click is complete; the
// click itself then calls the handler once, so moves made while the button
// is down are not reported twice.
class MouseWatch : public QObject {
public:
    using QObject::QObject;
    bool pressed = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            pressed = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            pressed = false;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void OnListBoxClick(QListWidget *list, std::function<void()> handler)
{
    auto *mouse = new MouseWatch(list);
    list->viewport()->installEventFilter(mouse);
    QObject::connect(list, &QListWidget::currentRowChanged, list, [mouse, handler](int row) {
        if (row >= 0 && !mouse->pressed)
            handler();
    });
    QObject::connect(list, &QListWidget::itemClicked, list, [handler] { handler(); });
}
