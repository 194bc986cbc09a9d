// What the window shows of the read state: the listed feed's unread entries
// drawn bold and with a dot, the watched users with unread entries (how
// many, at the line's right) or a failed check, and
// "全部标为已读". The model keeps the marks and says when they change; the
// lines' texts never change.

#include "app/EntryLineDelegate.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "model/ReaderModel.h"

namespace Tovrel {

namespace {

LineMark EntryMark(const EntryMarks &marks)
{
    LineMark mark;
    mark.bold = !marks.read;
    mark.unread = !marks.read;
    mark.starred = marks.starred;
    mark.description = MarksDescription(marks);
    return mark;
}

LineMark WatchMark(const WatchLineStatus &status)
{
    const QString description = status.description();
    const bool unread = status.unread > 0;
    return {unread, description, description, status.checking, unread, false, status.unread};
}

} // namespace

void TForm1::connectModel()
{
    // A watched user's line with unread entries has an entry list's cues,
    // and says how many at its right.
    ListBox2->setItemDelegate(new EntryLineDelegate(ListBox2));
    connect(model_, &ReaderModel::watchLineChanged, this, &TForm1::showWatchLine);
    connect(model_, &ReaderModel::listedLineChanged, this, &TForm1::showListedLine);
    connect(model_, &ReaderModel::listedMarksChanged, this, &TForm1::showListedLines);
}

void TForm1::showWatchLine(int line)
{
    if (line < ListBox2->count())
        ListBox2->setMark(line, WatchMark(model_->lineStatus(line)));
}

void TForm1::showWatchLines()
{
    QList<LineMark> marks;
    marks.reserve(ListBox2->count());
    for (int line = 0; line < ListBox2->count(); ++line)
        marks.append(WatchMark(model_->lineStatus(line)));
    ListBox2->setMarks(std::move(marks));
}

void TForm1::showListedLine(int line)
{
    if (line < ListBox1->count())
        ListBox1->setMark(line, EntryMark(model_->listedMarks(line)));
}

void TForm1::showListedLines()
{
    QList<LineMark> marks;
    marks.reserve(model_->listedCount());
    for (int line = 0; line < model_->listedCount(); ++line)
        marks.append(EntryMark(model_->listedMarks(line)));
    ListBox1->setMarks(std::move(marks));
}

void TForm1::markWatchedUserRead(int row)
{
    model_->markFeedRead(model_->feedOfLine(row));
}

void TForm1::tellStoreProblem()
{
    if (std::optional<Error> problem = model_->takeProblemToTell())
        throw *problem;
}

} // namespace Tovrel
