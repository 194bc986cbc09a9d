#include "app/ListBox.h"

#include "app/ShownText.h"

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

ListBox::ListBox(QWidget *parent) : LineListView(parent), model_(new ListLines(this))
{
    setModel(model_);
    setItemDelegate(new ShownLineDelegate(this));
}

QStringList ListBox::lines() const
{
    return model_->lines();
}

int ListBox::count() const
{
    return model_->rowCount();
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

} // namespace Tovrel
