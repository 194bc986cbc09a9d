#include "app/FetchProgress.h"

#include <QApplication>
#include <QEvent>

namespace Tovrel {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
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

FetchProgress::FetchProgress(QObject *parent) : QObject(parent)
{
}

void FetchProgress::fetchStarted(const QString &, const std::function<void()> &)
{
    if (waiting_++ == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    }
}

void FetchProgress::fetchProgress(qint64, qint64)
{
}

void FetchProgress::fetchEnded()
{
    if (--waiting_ == 0) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

bool FetchProgress::eventFilter(QObject *watched, QEvent *event)
{
    if (isUserInput(event->type()))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace Tovrel
