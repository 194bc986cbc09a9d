#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

namespace Tovrel {

// What a line shows beside its text, which it never changes: drawn bold, a
// description a screen reader gives (and a tooltip, when it has one), a
// wait mark while the line's user is being checked, and the cues of unread
// and starred entries, and of how many are unread (EntryLineDelegate draws
// them).
struct LineMark {
    bool bold = false;
    QString description;
    QString toolTip;
    bool waiting = false;
    bool unread = false;
    bool starred = false;
    int unreadCount = 0;

    bool operator==(const LineMark &) const = default;
};

// The lines of a list box and their marks. Lines replaced lose their marks.
class ListLines : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ListLines(QObject *parent) : QAbstractListModel(parent) {}

    const QStringList &lines() const { return lines_; }
    // Replaces the lines; the ones let go of are returned to be freed.
    QStringList setLines(QStringList lines);
    // The marks of the lines in order; lines beyond them have none.
    void setMarks(QList<LineMark> marks);
    // One line's mark: only that line is drawn again.
    void setMark(int row, const LineMark &mark);
    LineMark mark(int row) const { return marks_.value(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QStringList lines_;
    QList<LineMark> marks_;
};

} // namespace Tovrel
