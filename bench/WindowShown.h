#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

// Shows a window and returns once the window system has exposed it: the
// moment a user sees it.
inline void ShowAndWaitUntilExposed(QWidget &window)
{
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
