#include "app/ListLines.h"

#include "app/EntryLineDelegate.h"
#include "app/ShownText.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

namespace Tovrel {

QStringList ListLines::setLines(QStringList lines)
{
    beginResetModel();
    std::swap(lines_, lines);
    marks_.clear();
    endResetModel();
    return lines;
}

void ListLines::setMarks(QList<LineMark> marks)
{
    marks.resize(std::min(marks.size(), lines_.size()));
    const qsizetype changed = std::max(marks.size(), marks_.size());
    marks_ = std::move(marks);
    if (changed > 0)
        emit dataChanged(index(0), index(int(changed) - 1));
}

void ListLines::setMark(int row, const LineMark &mark)
{
    if (row < 0 || row >= lines_.size() || marks_.value(row) == mark)
        return;
    if (row >= marks_.size())
        marks_.resize(row + 1);
    marks_[row] = mark;
    emit dataChanged(index(row), index(row));
}

int ListLines::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant ListLines::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= lines_.size())
        return {};
    const LineMark mark = marks_.value(index.row());
    switch (role) {
    case Qt::DisplayRole: return lines_.at(index.row());
    case Qt::FontRole:
        if (mark.bold) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::AccessibleDescriptionRole: return mark.description.isEmpty() ? QVariant() : mark.description;
    case Qt::ToolTipRole: return mark.toolTip.isEmpty() ? QVariant() : ToolTipText(mark.toolTip);
    case Qt::DecorationRole:
        return mark.waiting ? QApplication::style()->standardIcon(QStyle::SP_BrowserReload) : QVariant();
    case kUnreadCueRole: return mark.unread;
    case kStarCueRole: return mark.starred;
    case kUnreadCountRole: return mark.unreadCount;
    default: return {};
    }
}

} // namespace Tovrel
