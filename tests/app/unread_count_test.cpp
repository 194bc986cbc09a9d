// The count of a watched user's unread entries, as the watch view draws it:
// a list box of the watch view's kind, its lines marked as the window marks
// them, rendered to an image. The count is drawn at the right of its line,
// in sight however long the line's text, in the palette's highlight
// colours, the number whole; the line's text is drawn as it was.

#include "app/EntryLineDelegate.h"
#include "app/ListBox.h"
#include "app/ListLines.h"

#include <QApplication>
#include <QImage>
#include <QtTest>

using namespace Tovrel;

namespace {

// Colours that no antialiased edge between them makes by chance.
const QColor kHighlight(0, 0, 255);
const QColor kHighlightedText(255, 255, 0);

QPalette TestPalette()
{
    QPalette palette = QApplication::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::Highlight, kHighlight);
        palette.setColor(group, QPalette::HighlightedText, kHighlightedText);
    }
    return palette;
}

// A watch view of one line, drawn with that line's mark.
struct WatchView {
    WatchView(const QString &line, int width)
    {
        list.setItemDelegate(new EntryLineDelegate(&list));
        list.setPalette(TestPalette());
        list.setLines({line, QStringLiteral("乙(102)")});
        list.resize(width, 80);
    }
    // The viewport as drawn, the first line with the mark given.
    QImage drawn(const LineMark &mark, bool selected)
    {
        list.setMark(0, mark);
        if (selected)
            list.selectRow(0);
        else
            list.clearSelection();
        list.doItemsLayout();
        return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QRect firstLine() const { return list.visualRect(list.model()->index(0, 0)); }

    ListBox list{nullptr};
};

LineMark Unread(int count)
{
    const QString said = QStringLiteral("%1 篇未读").arg(count);
    return {true, said, said, false, true, false, count};
}

// Where two images of one size differ, within area.
QRect Difference(const QImage &one, const QImage &other, QRect area)
{
    area &= one.rect();
    QRect differ;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y))
                differ |= QRect(x, y, 1, 1);
    return differ;
}

int PixelsOf(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

} // namespace

class UnreadCountTest : public QObject {
    Q_OBJECT

private slots:
    void theCountIsDrawnInSight_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("textAsItWas"); // the whole text still in sight beside the count
        QTest::newRow("three") << "甲(101)" << 220 << 3 << false << true;
        QTest::newRow("a long number") << "甲(101)" << 220 << 12345 << false << true;
        QTest::newRow("on the selected line") << "甲(101)" << 220 << 3 << true << true;
        QTest::newRow("a line wider than the list")
            << QStringLiteral("一个很长很长的备注名字，比关注列表宽得多(101)") << 160 << 7 << false << false;
    }
    void theCountIsDrawnInSight()
    {
        QFETCH(QString, line);
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(bool, selected);
        QFETCH(bool, textAsItWas);
        WatchView view(line, width);
        const QImage without = view.drawn(Unread(0), selected);
        const QImage with = view.drawn(Unread(count), selected);
        const QRect lineRect = view.firstLine();

        // Only the count is new, at the right of the line in sight.
        const QRect drawnCount = Difference(without, with, lineRect);
        QVERIFY(!drawnCount.isEmpty());
        const int inSight = view.list.viewport()->width();
        QVERIFY2(drawnCount.right() < inSight && drawnCount.right() >= inSight - 12,
                 qPrintable(QStringLiteral("the count ends at %1 of %2").arg(drawnCount.right()).arg(inSight)));
        QVERIFY(drawnCount.top() >= lineRect.top() && drawnCount.bottom() <= lineRect.bottom());
        // The number whole, in its box of the highlight's colours (the other
        // way round on the highlight of a selected line).
        const QFontMetrics metrics(view.list.font());
        QVERIFY(drawnCount.width() > metrics.horizontalAdvance(QString::number(count)));
        const QRect middle = drawnCount.adjusted(drawnCount.width() * 3 / 10, drawnCount.height() * 3 / 10,
                                                 -drawnCount.width() * 3 / 10, -drawnCount.height() * 3 / 10);
        const QColor fill = selected ? kHighlightedText : kHighlight;
        const int filled = PixelsOf(with, middle, fill);
        QVERIFY(filled > 0);
        QVERIFY2(filled < middle.width() * middle.height(), "no number in the box");
        // The text is drawn as it was, left of the count.
        if (textAsItWas)
            QVERIFY(Difference(without, with, lineRect).left() > metrics.horizontalAdvance(line));
        // No other line changes.
        QCOMPARE(Difference(without, with, QRect(0, lineRect.bottom() + 1, with.width(), with.height())), QRect());
    }

    // A line with a count asks for room for its text and the count beside
    // it.
    void theLineMakesRoomForTheCount()
    {
        ListLines lines(nullptr);
        lines.setLines({QStringLiteral("甲(101)")});
        const EntryLineDelegate delegate;
        QStyleOptionViewItem option;
        option.font = QApplication::font();
        option.fontMetrics = QFontMetrics(option.font);
        const auto widthWith = [&](int count) {
            lines.setMark(0, Unread(count));
            return delegate.sizeHint(option, lines.index(0)).width();
        };
        const int none = widthWith(0);
        QVERIFY(widthWith(3) > none + option.fontMetrics.horizontalAdvance(QStringLiteral("3")));
        QVERIFY(widthWith(12345) > none + option.fontMetrics.horizontalAdvance(QStringLiteral("12345")));
    }
};

QTEST_MAIN(UnreadCountTest)
#include "unread_count_test.moc"
