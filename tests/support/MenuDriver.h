#pragma once

// Driving the window's menus as a user does: a right click through the
// window, a look at what the menu holds, and the item chosen.

#include "app/ListBox.h"

#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class QWidget;

// What a menu held when it was open.
struct MenuSeen {
    QStringList items;           // the items' texts, "" for a separator
    QStringList accessibleNames; // what a screen reader names them
};

// Runs answer on the active popup or modal widget once the event loop runs,
// as it does once a menu or modal dialog is open; the returned object ends
// the wait when it goes.
std::unique_ptr<QObject> OnceOpen(const std::function<void(QWidget *)> &answer);

// Opens a menu with open(), notes what it holds and chooses the item of
// that text; with none, the user closes it with Esc.
MenuSeen UseMenu(const std::function<void()> &open, const QString &choice);

// A right click at pos in the list's viewport, through the window as the
// platform delivers it: the press, the menu event it makes, the release.
void RightClick(Tovrel::ListBox *list, QPoint pos);

// The centre of a line of the list; row -1: a place below the last line.
QPoint LineCentre(Tovrel::ListBox *list, int row);
