#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace Tovrel {

// A ring drawn just outside whichever of the given controls holds the
// keyboard focus, so that the user sees where the keyboard acts, on the
// browser views too, which show no focus of their own. It is made of four
// thin strips around the control, never over it; screen readers are not
// told of them. The controls are on surface, and so are the strips.
class FocusFrame : public QObject {
public:
    FocusFrame(QWidget *surface, QList<QWidget *> controls);

    // The control the ring is around; none while the focus is elsewhere.
    QWidget *framed() const { return framed_; }

private:
    void follow(QWidget *focused);

    QList<QWidget *> controls_;
    QList<QWidget *> strips_;
    QPointer<QWidget> framed_;
};

} // namespace Tovrel
