#pragma once

#include "app/LineListView.h"
#include "app/ListLines.h"

#include <QStringList>

namespace Tovrel {

// A list box: lines of text, one selected at most, in the order given,
// clicked as a LineListView's. The lines are a model under the view, so a
// list of many thousands of lines is filled or emptied at once.
class ListBox : public LineListView {
    Q_OBJECT

public:
    explicit ListBox(QWidget *parent);

    QStringList lines() const;
    int count() const;
    void setLines(QStringList lines);
    void clear();
    // The lines' marks, in line order; setting lines clears them.
    void setMarks(QList<LineMark> marks) { model_->setMarks(std::move(marks)); }
    void setMark(int row, const LineMark &mark) { model_->setMark(row, mark); }
    LineMark mark(int row) const { return model_->mark(row); }

private:
    ListLines *model_;
};

} // namespace Tovrel
