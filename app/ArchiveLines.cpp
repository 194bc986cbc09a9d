#include "app/ArchiveLines.h"

#include "app/EntryLineDelegate.h"
#include "app/ShownText.h"
#include "model/ReaderModel.h"

#include <QFont>

namespace Tovrel {

ArchiveLines::ArchiveLines(ReaderModel &model, QObject *parent) : QAbstractListModel(parent), model_(model)
{
    readOn_.setSingleShot(true);
    readOn_.setInterval(0);
    connect(&readOn_, &QTimer::timeout, this, &ArchiveLines::readPage);
    connect(&model_, &ReaderModel::entryMarksChanged, this, &ArchiveLines::setMarks);
    connect(&model_, &ReaderModel::feedMarkedRead, this, &ArchiveLines::markFeedRead);
}

void ArchiveLines::setQuery(const ArchiveQuery &query, QHash<QString, QString> names)
{
    readOn_.stop();
    beginResetModel();
    query_ = query;
    names_ = std::move(names);
    lines_.clear();
    rows_.clear();
    const ArchivePage page = model_.archivePage(query_);
    terms_ = page.terms;
    for (const ArchiveLine &line : page.lines) {
        rows_.insert(line.id, int(lines_.size()));
        lines_.append({line, terms_.rangesIn(line.title)});
    }
    next_ = page.next;
    endResetModel();
    if (page.lines.isEmpty() && next_ != 0)
        readOn_.start();
    emit pageRead();
}

void ArchiveLines::readPage()
{
    if (next_ == 0)
        return;
    const ArchivePage page = model_.archivePage(query_, next_);
    next_ = page.next;
    if (!page.lines.isEmpty()) {
        const int first = int(lines_.size());
        beginInsertRows(QModelIndex(), first, first + int(page.lines.size()) - 1);
        for (const ArchiveLine &line : page.lines) {
            rows_.insert(line.id, int(lines_.size()));
            lines_.append({line, terms_.rangesIn(line.title)});
        }
        endInsertRows();
    } else if (next_ != 0) {
        // Nothing changed in the list, which still needs lines: it would
        // not ask again.
        readOn_.start();
    }
    emit pageRead();
}

int ArchiveLines::nextUnreadRow(int row)
{
    ArchiveQuery unread = query_;
    unread.unreadOnly = true;
    // The store finds it, however far below: the list reads its lines down
    // to it, and no further.
    ArchivePage page = model_.archivePage(unread, row >= 0 ? idAt(row) : 0);
    while (page.lines.isEmpty() && page.next != 0)
        page = model_.archivePage(unread, page.next);
    if (page.lines.isEmpty() || !readDownTo(page.lines.first().id))
        return -1;
    return rows_.value(page.lines.first().id);
}

bool ArchiveLines::readDownTo(EntryId id)
{
    while (!rows_.contains(id) && next_ != 0) {
        readOn_.stop();
        readPage();
    }
    return rows_.contains(id);
}

QString ArchiveLines::nameOf(const ArchiveLine &line) const
{
    const QString name = names_.value(line.feed);
    return name.isEmpty() ? line.feedTitle : name;
}

int ArchiveLines::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant ArchiveLines::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= lines_.size())
        return {};
    const Line &line = lines_.at(index.row());
    const ArchiveLine &entry = line.entry;
    switch (role) {
    case Qt::DisplayRole: return entry.title;
    case Qt::ToolTipRole: return ToolTipText(entry.title);
    case kDetailRole: {
        QStringList detail{nameOf(entry), entry.published};
        detail.removeAll(QString());
        return detail.join(QStringLiteral("  "));
    }
    case Qt::AccessibleTextRole: {
        QStringList said{ShownText(entry.title), ShownText(nameOf(entry)), ShownText(entry.published)};
        said.removeAll(QString());
        return said.join(QStringLiteral("，"));
    }
    case Qt::AccessibleDescriptionRole: {
        const QString said = MarksDescription(entry.marks);
        return said.isEmpty() ? QVariant() : said;
    }
    case Qt::FontRole:
        if (!entry.marks.read) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case kUnreadCueRole: return !entry.marks.read;
    case kStarCueRole: return entry.marks.starred;
    case kHighlightRole: return QVariant::fromValue(line.matches);
    default: return {};
    }
}

bool ArchiveLines::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && next_ != 0;
}

void ArchiveLines::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && !readOn_.isActive())
        readPage();
}

void ArchiveLines::setMarks(EntryId id, const EntryMarks &marks)
{
    const int row = rows_.value(id, -1);
    if (row < 0 || lines_[row].entry.marks == marks)
        return;
    lines_[row].entry.marks = marks;
    emit dataChanged(index(row), index(row));
}

void ArchiveLines::markFeedRead(const QString &feed)
{
    bool changed = false;
    for (Line &line : lines_) {
        if (line.entry.feed == feed && !line.entry.marks.read) {
            line.entry.marks.read = true;
            changed = true;
        }
    }
    if (changed)
        emit dataChanged(index(0), index(int(lines_.size()) - 1));
}

} // namespace Tovrel
