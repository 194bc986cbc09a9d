#pragma once

#include <QObject>
#include <functional>

class QListWidget;

// Calls handler the way a list box's click event comes: when a line is
// clicked (again, too) and when the selection moves with the keyboard, but
// not when the program itself changes the lines (it blocks the list's
// signals while it does).
void OnListBoxClick(QListWidget *list, std::function<void()> handler);
