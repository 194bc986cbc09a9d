// The words of the notice that tells of new entries.

#include "notifications/NewEntriesNotice.h"

#include <QtTest>

using namespace Tovrel;

using Users = QList<NewEntries>;

class NewEntriesNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void notice_data()
    {
        QTest::addColumn<Users>("users");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        const QString longTitle(kNoticeLineLength, u'长');
        // The cut would fall between the two halves of the first 😀.
        const QString longEmoji = QString(kNoticeLineLength - 2, u'x') + "😀😀";

        QTest::newRow("one user, one title") << Users{{"小明", {"春游"}}} << "小明 发表了新日志"
                                             << "春游";
        QTest::newRow("one user, three titles") << Users{{"小明", {"三", "二", "一"}}} << "小明 发表了新日志"
                                                << "三\n二\n一";
        QTest::newRow("one user, more than three titles")
            << Users{{"小明", {"五", "四", "三", "二", "一"}}} << "小明 发表了新日志"
            << "五\n四\n三\n…";
        QTest::newRow("several users: each one's newest first")
            << Users{{"甲", {"甲3", "甲2", "甲1"}}, {"乙", {"乙1"}}} << "2 位关注的用户发表了新日志"
            << "甲3\n乙1\n甲2\n…";
        QTest::newRow("several users, three titles in all")
            << Users{{"甲", {"甲2", "甲1"}}, {"乙", {"乙1"}}} << "2 位关注的用户发表了新日志"
            << "甲2\n乙1\n甲1";
        QTest::newRow("more users than lines")
            << Users{{"甲", {"a"}}, {"乙", {"b"}}, {"丙", {"c"}}, {"丁", {"d"}}} << "4 位关注的用户发表了新日志"
            << "a\nb\nc\n…";
        QTest::newRow("line breaks and controls inside a title")
            << Users{{"小明", {"第一行\r\n第二行\t\a末尾\u2028完 ", "x"}}} << "小明 发表了新日志"
            << "第一行 第二行 末尾 完\nx";
        QTest::newRow("a name with a line break") << Users{{"小\n明", {"t"}}} << "小 明 发表了新日志"
                                                  << "t";
        QTest::newRow("markup is text") << Users{{"<b>小明</b>", {"a &amp; <i>b</i>"}}} << "<b>小明</b> 发表了新日志"
                                        << "a &amp; <i>b</i>";
        QTest::newRow("a long title is cut") << Users{{"小明", {longTitle + "尾"}}} << "小明 发表了新日志"
                                             << longTitle.left(kNoticeLineLength - 1) + "…";
        QTest::newRow("a cut keeps a character whole")
            << Users{{"小明", {longEmoji}}} << "小明 发表了新日志" << longEmoji.left(kNoticeLineLength - 2) + "…";
        QTest::newRow("no users") << Users{} << QString() << QString();
    }
    void notice()
    {
        QFETCH(Users, users);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        const Notice notice = NewEntriesNotice(users);
        QCOMPARE(notice.summary, summary);
        QCOMPARE(notice.body, body);
    }
};

QTEST_GUILESS_MAIN(NewEntriesNoticeTest)
#include "new_entries_notice_test.moc"
