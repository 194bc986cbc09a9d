#pragma once

#include "app/ListLines.h"

#include <QListView>
#include <QStringList>

namespace Tovrel {

// A list box: lines of text, one selected at most, in the order given. It
// reports a click the way a list box's click event comes: when the user
// releases the left button over a line (the same line again, or the line a
// drag ended on) and when the user moves the selection with the keyboard.
// The focus entering the list, a right click and the program's own changes
// report nothing; a right click, the Menu key and Shift+F10 ask for the menu
// of a line instead. The lines are a model under the view, so a list of
// many thousands of lines is filled or emptied at once.
class ListBox : public QListView {
    Q_OBJECT

public:
    explicit ListBox(QWidget *parent);

    QStringList lines() const;
    int count() const;
    // -1 while no line is selected.
    int currentRow() const;
    // Makes row the current, selected line, as the program's own change.
    void selectRow(int row);
    void setLines(QStringList lines);
    void clear();
    // The lines' marks, in line order; setting lines clears them.
    void setMarks(QList<LineMark> marks) { model_->setMarks(std::move(marks)); }
    void setMark(int row, const LineMark &mark) { model_->setMark(row, mark); }
    LineMark mark(int row) const { return model_->mark(row); }

signals:
    void lineClicked();
    // The menu of line row, to be shown at globalPosition: the line under
    // the pointer for a right click, the current line for a key; -1 when
    // there is no such line.
    void menuRequested(int row, QPoint globalPosition);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    ListLines *model_;
    bool leftButtonDown_ = false;
};

} // namespace Tovrel
