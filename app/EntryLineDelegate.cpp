#include "app/EntryLineDelegate.h"

#include "app/ShownText.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QtMath>

namespace Tovrel {

namespace {

// Room between the title and the detail.
constexpr int kGap = 12;
// The detail never takes more of the line than this share of it.
constexpr double kMostDetail = 0.45;

// The width of one cue: the dot's or the star's.
int CueWidth(const QFontMetrics &metrics)
{
    return metrics.height();
}

QPalette::ColorGroup GroupOf(const QStyleOptionViewItem &item)
{
    if (!(item.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return item.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
}

void DrawDot(QPainter *painter, const QRectF &box, const QColor &colour)
{
    const qreal diameter = box.width() * 0.45;
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawEllipse(QRectF(0, 0, diameter, diameter).translated(box.center() - QPointF(diameter, diameter) / 2));
}

// A five-pointed star: drawn, so that it shows whatever the fonts hold.
void DrawStar(QPainter *painter, const QRectF &box, const QColor &colour)
{
    const qreal outer = box.width() * 0.42;
    const qreal inner = outer * 0.4;
    QPainterPath star;
    for (int point = 0; point < 10; ++point) {
        const qreal radius = point % 2 == 0 ? outer : inner;
        const qreal angle = -M_PI / 2 + point * M_PI / 5;
        const QPointF at = box.center() + QPointF(radius * qCos(angle), radius * qSin(angle));
        if (point == 0)
            star.moveTo(at);
        else
            star.lineTo(at);
    }
    star.closeSubpath();
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawPath(star);
}

// The room a count of unread entries takes: a rounded box a little lower
// than a line, so that the boxes of lines one below the other stay apart,
// and a little room at its right, clear of the list's frame.
QSize CountSize(const QFontMetrics &metrics, int count)
{
    const int height = metrics.height() - 2;
    const int box = std::max(height, metrics.horizontalAdvance(QString::number(count)) + height * 2 / 3);
    return {box + height / 4, height};
}

// The count in a rounded box in the palette's highlight colours, its right
// edge at right, in the list's font (a line's own may be bold); on a
// selected line, drawn on the highlight, the other way round. Returns where
// the box begins.
int DrawCount(QPainter *painter, const QStyleOptionViewItem &item, const QFont &font, int right, int count)
{
    const QSize size = CountSize(QFontMetrics(font), count);
    const int room = size.height() / 4;
    const QRect area = item.rect;
    const QRectF box(right - size.width() + 1, area.top() + (area.height() - size.height()) / 2.0, size.width() - room,
                     size.height());
    const QPalette::ColorGroup group = GroupOf(item);
    const bool selected = item.state & QStyle::State_Selected;
    const QColor fill = item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Highlight);
    const QColor ink = item.palette.color(group, selected ? QPalette::Highlight : QPalette::HighlightedText);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter->setPen(ink);
    painter->setFont(font);
    painter->drawText(box, Qt::AlignCenter, QString::number(count));
    return int(box.left());
}

// The ranges within the first shown characters of a text.
QList<QTextLayout::FormatRange> Highlights(const QList<TextRange> &ranges, qsizetype shown)
{
    QTextCharFormat match;
    // A marker's colours, the text's too, so that a match reads the same on
    // a light palette, a dark one and a selected line.
    match.setBackground(QColor(255, 214, 10));
    match.setForeground(QColor(Qt::black));
    QList<QTextLayout::FormatRange> highlights;
    for (const TextRange &range : ranges) {
        const qsizetype end = std::min(range.start + range.length, shown);
        if (range.start < end)
            highlights.append({int(range.start), int(end - range.start), match});
    }
    return highlights;
}

// The title in area, elided at its right, its matches highlighted.
void DrawTitle(QPainter *painter, const QRect &area, const QString &title, const QList<TextRange> &ranges,
               const QFont &font)
{
    const QString elided = QFontMetrics(font).elidedText(title, Qt::ElideRight, area.width());
    // Past the cut the text shown is no longer the text the ranges count in.
    qsizetype shown = elided == title ? title.size() : elided.size() - 1;
    if (title.size() > kMaxShownCharacters)
        shown = std::min(shown, kMaxShownCharacters - 101);
    QTextLayout layout(elided, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(area.width());
    layout.endLayout();
    const QPointF at(area.left(), area.top() + (area.height() - line.height()) / 2);
    layout.draw(painter, at, Highlights(ranges, shown));
}

} // namespace

QString MarksDescription(const EntryMarks &marks)
{
    QStringList said;
    if (!marks.read)
        said << QStringLiteral("未读");
    if (marks.starred)
        said << QStringLiteral("收藏");
    return said.join(QStringLiteral("，"));
}

void EntryLineDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = ShownText(option->text);
}

void EntryLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString title = item.text;
    item.text.clear();
    const QWidget *view = option.widget;
    const QStyle *style = view ? view->style() : QApplication::style();
    // The line's background, selection and focus, as the style draws them.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view);

    const QPalette::ColorGroup group = GroupOf(item);
    const bool selected = item.state & QStyle::State_Selected;
    const QColor ink = item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
    painter->save();
    painter->setClipRect(option.rect);
    painter->setRenderHint(QPainter::Antialiasing);

    const int cue = CueWidth(QFontMetrics(item.font));
    const QRectF dotBox(area.left(), area.top() + (area.height() - cue) / 2.0, cue, cue);
    if (index.data(kUnreadCueRole).toBool())
        DrawDot(painter, dotBox, selected ? ink : item.palette.color(group, QPalette::Highlight));
    if (index.data(kStarCueRole).toBool())
        DrawStar(painter, dotBox.translated(cue, 0), ink);
    area.setLeft(area.left() + 2 * cue);

    if (const int count = index.data(kUnreadCountRole).toInt(); count > 0)
        area.setRight(DrawCount(painter, item, option.font, area.right(), count) - kGap);
    const QString detail = ShownText(index.data(kDetailRole).toString());
    if (!detail.isEmpty()) {
        const QFontMetrics metrics(option.font);
        const int room = std::min(metrics.horizontalAdvance(detail), int(area.width() * kMostDetail));
        painter->setFont(option.font);
        painter->setPen(selected ? ink : item.palette.color(group, QPalette::PlaceholderText));
        painter->drawText(QRect(area.right() - room + 1, area.top(), room, area.height()),
                          Qt::AlignRight | Qt::AlignVCenter, metrics.elidedText(detail, Qt::ElideRight, room));
        area.setRight(area.right() - room - kGap);
    }
    painter->setPen(ink);
    DrawTitle(painter, area, title, index.data(kHighlightRole).value<QList<TextRange>>(), item.font);
    painter->restore();
}

QSize EntryLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    // Lines with a detail fit the list's width, the title elided: the
    // detail stays in sight. The others are as wide as their text, and the
    // list scrolls to show it.
    if (index.data(kDetailRole).isValid())
        hint.setWidth(0);
    else
        hint.rwidth() += 2 * CueWidth(option.fontMetrics);
    if (const int count = index.data(kUnreadCountRole).toInt(); count > 0)
        hint.rwidth() += kGap + CountSize(option.fontMetrics, count).width();
    return hint;
}

} // namespace Tovrel
