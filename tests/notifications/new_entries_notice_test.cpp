// The words of the notice that tells of new entries, and whom it opens.

#include "notifications/NewEntriesNotice.h"

#include <QtTest>

using namespace Tovrel;

namespace {

using Users = QList<NewEntries>;
using Offered = QList<NoticeUser>;

// The address holds the name exactly as given, so a row can check that cleaning or cutting the
// shown name leaves the address alone.
QString Feed(const QString &name)
{
    return QStringLiteral("http://feeds.example/") + name;
}

// A user of the check with new titles, newest first, each with the date at
// the same place in dates (none where dates ends).
NewEntries User(const QString &name, const QStringList &titles, const QStringList &dates = {})
{
    NewEntries user{name, Feed(name), {}};
    // value() gives an empty string past the end of dates, so a row may leave out dates that at()
    // would need.
    for (qsizetype at = 0; at < titles.size(); ++at)
        user.entries.append({titles.at(at), dates.value(at)});
    return user;
}

// The users the notice offers, named as given.
Offered Offers(const QStringList &names)
{
    // Fits only names that are shown unchanged. Where the notice cleans or cuts a name, the row
    // spells out the pair, as the address still comes from the raw name.
    Offered offered;
    for (const QString &name : names)
        offered.append({name, Feed(name)});
    return offered;
}

} // namespace

// Each row of notice_data() gives the users of one check and the whole notice expected for them.
// The users stand in the check's order, while the body and the offered users go newest first.
class NewEntriesNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void notice_data()
    {
        QTest::addColumn<Users>("users"); // in the check's order
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Offered>("offered"); // newest first
        // Exactly at the limit: one more character makes it too long.
        const QString longTitle(kNoticeLineLength, u'长');
        // The cut would fall between the two halves of the first 😀.
        const QString longEmoji = QString(kNoticeLineLength - 2, u'x') + "😀😀";
        // The cut leaves one place for the ellipsis, so cutName is exactly kNoticeLineLength long.
        const QString longName(kNoticeLineLength + 5, u'名');
        const QString cutName = longName.left(kNoticeLineLength - 1) + "…";

        QTest::newRow("one user, one title") << Users{User("小明", {"春游"})} << "小明 发表了新日志"
                                             << "春游" << Offers({"小明"});
        QTest::newRow("one user, three titles") << Users{User("小明", {"三", "二", "一"})} << "小明 发表了新日志"
                                                << "三\n二\n一" << Offers({"小明"});
        // The ellipsis is a fourth line, added only when titles are left over; exactly three
        // titles go without it.
        QTest::newRow("one user, more than three titles")
            << Users{User("小明", {"五", "四", "三", "二", "一"})} << "小明 发表了新日志"
            << "五\n四\n三\n…" << Offers({"小明"});
        // No dates here, so the later user in the check's order, 乙, leads. Titles are taken in
        // rounds, one from each user: 乙1, 甲3, then 甲2 as 乙 has run out. 甲1 is left for the
        // ellipsis.
        QTest::newRow("several users: each one's newest first, after the name")
            << Users{User("甲", {"甲3", "甲2", "甲1"}), User("乙", {"乙1"})} << "2 位关注的用户发表了新日志"
            << "乙：乙1\n甲：甲3\n甲：甲2\n…" << Offers({"乙", "甲"});
        QTest::newRow("several users, three titles in all")
            << Users{User("甲", {"甲2", "甲1"}), User("乙", {"乙1"})} << "2 位关注的用户发表了新日志"
            << "乙：乙1\n甲：甲2\n甲：甲1" << Offers({"乙", "甲"});
        // At most three users are offered, so 甲, the oldest, gets neither a line nor a choice.
        QTest::newRow("more users than lines, more than can be offered")
            << Users{User("甲", {"a"}), User("乙", {"b"}), User("丙", {"c"}), User("丁", {"d"})}
            << "4 位关注的用户发表了新日志"
            << "丁：d\n丙：c\n乙：b\n…" << Offers({"丁", "丙", "乙"});

        // Who is newest: by the dates the feeds give, the check's order
        // only between equals.
        QTest::newRow("the later date first, whatever the check's order")
            << Users{User("甲", {"a"}, {"Wed, 11 Jun 2025 22:10:00 +0800"}),
                     User("乙", {"b"}, {"Wed, 11 Jun 2025 18:00:00 +0800"})}
            << "2 位关注的用户发表了新日志"
            << "甲：a\n乙：b" << Offers({"甲", "乙"});
        // 22:10 +0800 is 14:10 UTC, before 15:00 UTC, though its clock time is later.
        QTest::newRow("dates compared across time zones")
            << Users{User("甲", {"a"}, {"Wed, 11 Jun 2025 22:10:00 +0800"}),
                     User("乙", {"b"}, {"Wed, 11 Jun 2025 15:00:00 +0000"})}
            << "2 位关注的用户发表了新日志"
            << "乙：b\n甲：a" << Offers({"乙", "甲"});
        // The date of a2 puts 甲 ahead of 乙, yet 甲's titles keep the feed's order, a1 before a2.
        QTest::newRow("a user's newest date counts, wherever the feed lists it")
            << Users{User("甲", {"a1", "a2"}, {"Tue, 10 Jun 2025 08:00:00 +0800", "Thu, 12 Jun 2025 19:30:00 +0800"}),
                     User("乙", {"b"}, {"Wed, 11 Jun 2025 18:00:00 +0800"})}
            << "2 位关注的用户发表了新日志"
            << "甲：a1\n乙：b\n甲：a2" << Offers({"甲", "乙"});
        // 2026-01-01 is not in the feeds' date form, so it counts no more than 丙's missing date;
        // between those two the check's order decides.
        QTest::newRow("a date that cannot be read is older than any")
            << Users{User("甲", {"a"}, {"Wed, 04 Jun 2025 09:20:00 +0800"}), User("乙", {"b"}, {"2026-01-01"}),
                     User("丙", {"c"})}
            << "3 位关注的用户发表了新日志"
            << "甲：a\n丙：c\n乙：b" << Offers({"甲", "丙", "乙"});
        // Both dates are 07:10 UTC.
        QTest::newRow("equally new: the later in the check's order first")
            << Users{User("甲", {"a"}, {"Sun, 15 Jun 2025 15:10:00 +0800"}),
                     User("乙", {"b"}, {"Sun, 15 Jun 2025 07:10:00 +0000"})}
            << "2 位关注的用户发表了新日志"
            << "乙：b\n甲：a" << Offers({"乙", "甲"});

        // Names and titles are outside text, each one line of plain text.
        QTest::newRow("line breaks and controls inside a title")
            << Users{User("小明", {"第一行\r\n第二行\t\a末尾\u2028完 ", "x"})} << "小明 发表了新日志"
            << "第一行 第二行 末尾 完\nx" << Offers({"小明"});
        QTest::newRow("a name with line breaks and controls")
            << Users{User("小\n明\u2029\x1b", {"t"}), User("乙", {"u"})} << "2 位关注的用户发表了新日志"
            << "乙：u\n小 明：t" << Offered{{"乙", Feed("乙")}, {"小 明", Feed("小\n明\u2029\x1b")}};
        QTest::newRow("one user's name with a line break") << Users{User("小\n明", {"t"})} << "小 明 发表了新日志"
                                                           << "t" << Offered{{"小 明", Feed("小\n明")}};
        // Markup must pass unchanged: the notifier escapes the body for a service that reads it,
        // and escaping here too would show the escapes.
        QTest::newRow("markup is text") << Users{User("<b>甲</b>", {"a &amp; <i>b</i>"}), User("乙&amp;", {"<br/>"})}
                                        << "2 位关注的用户发表了新日志"
                                        << "乙&amp;：<br/>\n<b>甲</b>：a &amp; <i>b</i>"
                                        << Offers({"乙&amp;", "<b>甲</b>"});
        QTest::newRow("a long title is cut") << Users{User("小明", {longTitle + "尾"})} << "小明 发表了新日志"
                                             << longTitle.left(kNoticeLineLength - 1) + "…" << Offers({"小明"});
        // A cut at kNoticeLineLength - 1 would keep half of the emoji's surrogate pair, so the
        // text ends one place earlier.
        QTest::newRow("a cut keeps a character whole")
            << Users{User("小明", {longEmoji})} << "小明 发表了新日志" << longEmoji.left(kNoticeLineLength - 2) + "…"
            << Offers({"小明"});
        // The limit holds for name and title separately: this line is cutName plus two more
        // characters.
        QTest::newRow("a long name is cut wherever it shows")
            << Users{User(longName, {"t"}), User("乙", {"u"})} << "2 位关注的用户发表了新日志"
            << "乙：u\n" + cutName + "：t" << Offered{{"乙", Feed("乙")}, {cutName, Feed(longName)}};
        QTest::newRow("one user's long name") << Users{User(longName, {"t"})} << cutName + " 发表了新日志"
                                              << "t" << Offered{{cutName, Feed(longName)}};
        QTest::newRow("no users") << Users{} << QString() << QString() << Offered{};
    }
    void notice()
    {
        QFETCH(Users, users);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        QFETCH(Offered, offered);
        // QCOMPARE leaves the test at the first difference, so a wrong summary hides what the body
        // and users would show.
        const Notice notice = NewEntriesNotice(users);
        QCOMPARE(notice.summary, summary);
        QCOMPARE(notice.body, body);
        QCOMPARE(notice.users, offered);
    }
};

QTEST_GUILESS_MAIN(NewEntriesNoticeTest)
#include "new_entries_notice_test.moc"
