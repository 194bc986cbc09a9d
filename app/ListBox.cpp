#include "app/ListBox.h"

#include "app/ShownText.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QThreadPool>

namespace Tovrel {

namespace {

// Draws a line as ShownText has it: the line itself may be millions of
// characters long.
class ShownLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = ShownText(option->text);
    }
};

} // namespace

ListBox::ListBox(QWidget *parent) : QListView(parent), model_(new ListLines(this))
{
    setModel(model_);
    setItemDelegate(new ShownLineDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

QStringList ListBox::lines() const
{
    return model_->lines();
}

int ListBox::count() const
{
    return model_->rowCount();
}

int ListBox::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void ListBox::selectRow(int row)
{
    setCurrentIndex(model_->index(row));
    scrollTo(currentIndex());
}

namespace {

// Freeing a hundred thousand lines takes milliseconds, all of them spent
// before the emptied or refilled list could be drawn. The lines a list lets
// go of are freed on a worker thread instead: nothing else holds them by
// then but copies the program has taken, which share them safely.
void ReleaseElsewhere(QStringList lines)
{
    if (lines.size() < 1000)
        return;
    QThreadPool::globalInstance()->start([released = std::move(lines)]() mutable { released = QStringList(); });
}

} // namespace

void ListBox::setLines(QStringList lines)
{
    ReleaseElsewhere(model_->setLines(std::move(lines)));
}

void ListBox::clear()
{
    setLines({});
}

void ListBox::mousePressEvent(QMouseEvent *event)
{
    // Only the left button selects: a right click leaves the selection, and
    // the line it shows, as they are.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    leftButtonDown_ = true;
    QListView::mousePressEvent(event);
}

void ListBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!leftButtonDown_) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent *event)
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

void ListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first press and release of a double click made its click; the
    // second makes none, so a double click runs the handler once.
    event->accept();
}

void ListBox::keyPressEvent(QKeyEvent *event)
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

void ListBox::contextMenuEvent(QContextMenuEvent *event)
{
    // The position of a right click is the viewport's, as indexAt takes it.
    const int row = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()).row() : currentRow();
    emit menuRequested(row, event->globalPos());
    event->accept();
}

} // namespace Tovrel
