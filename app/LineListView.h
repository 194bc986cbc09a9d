#pragma once

#include <QListView>

namespace Tovrel {

// A list of lines the user picks from as from a list box: a line is picked
// when the user releases the left button over it (the same line again, or
// the line a drag ended on) and when the user moves the selection with the
// keyboard. The focus entering the list, a right click and the program's
// own changes pick nothing; a right click, the Menu key and Shift+F10 ask
// for the menu of a line instead (a right click makes its line the current
// one first, so that the menu acts on the line highlighted). What the lines
// are is the model's.
class LineListView : public QListView {
    Q_OBJECT

public:
    explicit LineListView(QWidget *parent);

    // -1 while no line is selected.
    int currentRow() const;
    // Makes row the current, selected line, as the program's own change.
    void selectRow(int row);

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
    // Lines whose marks changed are drawn again, and nothing more: every
    // line is as tall as the first, so none moves. QListView would lay out
    // the whole list again for each change, a walk over every line for each
    // user a check marks.
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

private:
    bool leftButtonDown_ = false;
};

} // namespace Tovrel
