#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>

class QWidget;

namespace Tovrel {

// Writes a line of a child's answer once the display server has done every
// request the child sent before: the driver, reading it, counts all of the
// child's window maps so far.
void AnswerOnDisplay(const QByteArray &line);

// Calls shown once, when a window is on screen: exposed, and its first
// frame drawn and sent. The window's first paint event is seen before the
// window handles it; Qt paints every widget of that frame and sends it in
// one go, so a call queued from there runs after the frame went out and
// before anything the paint itself queued (the main window queues the
// browser engine's start from its first paint).
class FirstFrame : public QObject {
public:
    FirstFrame(QWidget &window, std::function<void()> shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &window_;
    std::function<void()> shown_;
};

} // namespace Tovrel
