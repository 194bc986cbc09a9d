#include "app/LineListView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace Tovrel {

LineListView::LineListView(QWidget *parent) : QListView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

int LineListView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void LineListView::selectRow(int row)
{
    setCurrentIndex(model()->index(row, 0));
    scrollTo(currentIndex());
}

void LineListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void LineListView::mousePressEvent(QMouseEvent *event)
{
    // Only the left button picks a line: a right click makes its line
    // current for the menu (contextMenuEvent) and picks nothing.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    leftButtonDown_ = true;
    QListView::mousePressEvent(event);
}

void LineListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!leftButtonDown_) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void LineListView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool endsAClick = event->button() == Qt::LeftButton && leftButtonDown_;
    if (event->button() == Qt::LeftButton)
        leftButtonDown_ = false;
    QListView::mouseReleaseEvent(event);
    if (!endsAClick)
        return;
    const QModelIndex line = indexAt(event->position().toPoint());
    if (line.isValid() && line == currentIndex())
        emit lineClicked();
}

void LineListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first press and release of a double click made its click; the
    // second makes none, so a double click runs the handler once.
    event->accept();
}

void LineListView::keyPressEvent(QKeyEvent *event)
{
    // Qt makes the Menu key a menu event only when no widget takes the key,
    // and Shift+F10 never; both are taken here alike.
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        if (currentRow() >= 0)
            scrollTo(currentIndex());
        const QPoint at = currentRow() >= 0 ? visualRect(currentIndex()).bottomLeft() : QPoint();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        contextMenuEvent(&menu);
        return;
    }
    const QModelIndex before = currentIndex();
    const bool selectedBefore = currentRow() >= 0;
    QListView::keyPressEvent(event);
    if (currentRow() >= 0 && (currentIndex() != before || !selectedBefore))
        emit lineClicked();
}

void LineListView::contextMenuEvent(QContextMenuEvent *event)
{
    // The position of a right click is the viewport's, as indexAt takes it.
    const int row = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()).row() : currentRow();
    // What is highlighted is what the menu acts on; the line is made
    // current as the program's own change, so nothing is opened.
    if (row >= 0)
        selectRow(row);
    emit menuRequested(row, event->globalPos());
    event->accept();
}

} // namespace Tovrel
