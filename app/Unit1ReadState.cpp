// What the window shows of the read state: the listed feed's unread entries
// drawn bold, the watched users with unread entries or a failed check, and
// "全部标为已读". The store keeps the marks; the lines' texts never change.

#include "app/ErrorGuard.h"
#include "app/ListBox.h"
#include "app/Unit1.h"
#include "core/SiteAddresses.h"
#include "feed/FeedEntries.h"
#include "store/EntryStore.h"

#include <QMenu>

namespace Tovrel {

namespace {

const QString kMarkAllRead = QStringLiteral("全部标为已读");

LineMark UnreadEntry()
{
    LineMark mark;
    mark.bold = true;
    mark.description = QStringLiteral("未读");
    return mark;
}

} // namespace

void TForm1::recordListedEntries()
{
    listedFeed_ = requestedFeed_;
    const QStringList titles = ListBox1->lines();
    QList<SeenEntry> seen;
    seen.reserve(titles.size());
    for (qsizetype line = 0; line < titles.size() && line < qsizetype(shared.listedEntries.size()); ++line)
        seen.append({EntryKey(shared.listedEntries[size_t(line)]), titles[line]});
    const RecordedFeed recorded = store_->record(listedFeed_, seen);
    QList<LineMark> marks;
    marks.reserve(recorded.unread.size());
    for (const bool unread : recorded.unread)
        marks.append(unread ? UnreadEntry() : LineMark{});
    ListBox1->setMarks(std::move(marks));
    refreshWatchMarks();
}

void TForm1::markShownEntryRead(int row)
{
    if (row < 0 || row >= qsizetype(shared.listedEntries.size()) || !ListBox1->mark(row).bold)
        return;
    store_->markRead(listedFeed_, EntryKey(shared.listedEntries[size_t(row)]));
    QList<LineMark> marks;
    for (int line = 0; line < ListBox1->count(); ++line)
        marks.append(line == row ? LineMark{} : ListBox1->mark(line));
    ListBox1->setMarks(std::move(marks));
    refreshWatchMarks();
}

void TForm1::markEveryEntryRead(const QString &feed)
{
    if (feed.isEmpty())
        return;
    store_->markAllRead(feed);
    if (feed == listedFeed_)
        ListBox1->setMarks({});
    refreshWatchMarks();
}

void TForm1::markWatchedUserRead(int row)
{
    markEveryEntryRead(feedOfWatchLine(row));
}

void TForm1::showEntryListMenu()
{
    QMenu menu(this);
    QAction *markAll = menu.addAction(kMarkAllRead, this,
                                      [this] { RunGuarded(desktop_, [this] { markEveryEntryRead(listedFeed_); }); });
    markAll->setEnabled(!listedFeed_.isEmpty() && ListBox1->count() > 0);
    menu.exec(QCursor::pos());
}

std::optional<QString> TForm1::numberOfWatchLine(int row) const
{
    if (!XMLDocument2.Active() || row < 0)
        return std::nullopt;
    try {
        return ChildText(XMLDocument2.DocumentElement().ChildAt(row), QLatin1String("num"));
    } catch (const Error &) {
        return std::nullopt; // no entry there, or a number that is no text
    }
}

QString TForm1::feedOfWatchLine(int row) const
{
    const std::optional<QString> number = numberOfWatchLine(row);
    return number ? FeedAddressFor(settings_.FeedServiceHost, *number) : QString();
}

QList<std::optional<QString>> TForm1::watchLineNumbers() const
{
    QList<std::optional<QString>> numbers;
    if (!XMLDocument2.Active())
        return numbers;
    for (XmlNode entry = XMLDocument2.DocumentElement().FirstChild(); entry; entry = entry.NextSibling()) {
        try {
            numbers.append(ChildText(entry, QLatin1String("num")));
        } catch (const Error &) {
            numbers.append(std::nullopt); // no number, or a number that is no text
        }
    }
    return numbers;
}

void TForm1::refreshWatchMarks()
{
    const QHash<QString, int> unread = store_->unreadCounts();
    const QList<std::optional<QString>> numbers = watchLineNumbers();
    QList<LineMark> marks;
    for (int line = 0; line < ListBox2->count(); ++line) {
        if (line >= numbers.size() || !numbers[line]) {
            marks.append(LineMark{});
            continue;
        }
        const QString &number = *numbers[line];
        const int count = unread.value(FeedAddressFor(settings_.FeedServiceHost, number));
        QStringList said;
        if (count > 0)
            said << QStringLiteral("%1 篇未读").arg(count);
        if (const auto failure = checkFailures_.constFind(number); failure != checkFailures_.constEnd())
            said << QStringLiteral("上次检查失败：") + *failure;
        const QString description = said.join(QStringLiteral("；"));
        marks.append(LineMark{count > 0, description, description, beingChecked_.contains(number)});
    }
    ListBox2->setMarks(std::move(marks));
}

void TForm1::showStoreProblem()
{
    std::optional<Error> problem = store_->takeProblem();
    // One box a run: what the store meets after it has said it cannot keep
    // the marks changes nothing for the user.
    if (!problem || storeProblemShown_)
        return;
    storeProblemShown_ = true;
    throw *problem;
}

} // namespace Tovrel
