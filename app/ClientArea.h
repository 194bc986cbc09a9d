#pragma once

#include <QWidget>

class QScrollArea;

namespace Tovrel {

// The main window's client area: a surface of the window's designed size,
// on which the controls keep their designed places. Where the screen has
// less room than that (a small screen, a large scale factor), the surface
// is shown in a scroll area as large as the room allows, so that every
// control can still be reached; a control that takes the keyboard focus is
// scrolled into sight.
class ClientArea : public QWidget {
    Q_OBJECT

public:
    ClientArea(QSize designedSize, QWidget *window);

    // Sizes the window to the surface when room holds it; else to as much of
    // it as fits in room, shown in the scroll area.
    void fitInto(QSize room);
    // The scroll area, while the surface is shown in one.
    QScrollArea *scrollArea() const { return scrollArea_; }

private:
    void showScrolled();
    void showWhole();
    void scrollTo(QWidget *focused);

    QWidget *window_;
    QScrollArea *scrollArea_ = nullptr;
};

} // namespace Tovrel
