#include "app/ClientArea.h"

#include "app/WindowPlacement.h"

#include <QApplication>
#include <QScrollArea>
#include <QStyle>

namespace Tovrel {

ClientArea::ClientArea(QSize designedSize, QWidget *window) : QWidget(window), window_(window)
{
    setObjectName(QStringLiteral("ClientArea"));
    setFixedSize(designedSize);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { scrollTo(now); });
}

void ClientArea::fitInto(QSize room)
{
    const QSize client = FittedClientSize(size(), room, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // Moved to another parent, the surface would lose the keyboard focus.
    QWidget *focused = window_->focusWidget();
    if (client == size())
        showWhole();
    else
        showScrolled();
    if (focused && isAncestorOf(focused))
        focused->setFocus();
    window_->setFixedSize(client);
    if (scrollArea_)
        scrollArea_->setGeometry(QRect(QPoint(), client));
}

void ClientArea::showScrolled()
{
    if (scrollArea_)
        return;
    scrollArea_ = new QScrollArea(window_);
    scrollArea_->setObjectName(QStringLiteral("ClientScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidget(this);
    scrollArea_->show();
}

void ClientArea::showWhole()
{
    if (!scrollArea_)
        return;
    scrollArea_->takeWidget();
    setParent(window_);
    move(0, 0);
    show();
    delete scrollArea_;
    scrollArea_ = nullptr;
}

void ClientArea::scrollTo(QWidget *focused)
{
    // The control itself, not an inner part of it (a browser view's engine
    // widget), is brought into sight whole.
    if (!scrollArea_ || !focused || !isAncestorOf(focused))
        return;
    QWidget *control = focused;
    while (control->parentWidget() != this)
        control = control->parentWidget();
    scrollArea_->ensureWidgetVisible(control, 0, 0);
}

} // namespace Tovrel
