#pragma once

#include "store/EntryTypes.h"

#include <QStyledItemDelegate>

namespace Tovrel {

// What a line of entries gives its delegate beside its text.
enum EntryLineRole {
    // bool: the entry is not read yet; the line shows a dot before its text.
    kUnreadCueRole = Qt::UserRole + 1,
    // bool: the entry is starred; the line shows a star before its text.
    kStarCueRole,
    // QString: drawn at the line's right, in a quieter colour (whose entry
    // it is, and when); the title gives way to it up to a point.
    kDetailRole,
    // QList<TextRange>: the stretches of the text a search matched, drawn
    // highlighted.
    kHighlightRole,
    // int: the entries of the line's blog not read yet, drawn at the line's
    // right when there are any.
    kUnreadCountRole,
};

// What a screen reader says of an entry's marks beside its title: "未读",
// "收藏", both, or nothing.
QString MarksDescription(const EntryMarks &marks);

// Draws a line of entries, in the entry list, the archive and the watch
// view alike: an unread line bold and with a dot before its text in the
// palette's highlight colour (a cue that does not depend on the font having
// a bold face), a starred one with a star, the stretches a search matched
// highlighted, the detail at the right, and a count of unread entries at
// the very right. The text is shown as ShownText has it: a title may be
// millions of characters long.
class EntryLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace Tovrel
