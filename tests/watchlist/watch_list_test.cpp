// The watch list's own operations, on a "list.xml" in a temporary folder:
// the watch view's lines, the duplicate test and an addition.

#include "Workspace.h"
#include "core/Error.h"
#include "watchlist/FeedAddress.h"
#include "watchlist/QqNumber.h"
#include "watchlist/WatchList.h"

#include <QtTest>

using namespace Tovrel;

class WatchListTest : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("listXml");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("failed");
        QTest::newRow("empty root") << QByteArray("<list/>") << QStringList() << false;
        QTest::newRow("name and number") << QByteArray("<l><qq><Name>甲 乙</Name><num>101</num></qq></l>")
                                         << QStringList{"甲 乙(101)"} << false;
        QTest::newRow("any element, any order")
            << QByteArray("<l><x><num>2</num><Name>b</Name></x></l>") << QStringList{"b(2)"} << false;
        QTest::newRow("missing parts") << QByteArray("<l><qq/><qq><num>5</num></qq></l>") << QStringList{"()", "(5)"}
                                       << false;
        QTest::newRow("a feed by its address: its host")
            << QByteArray("<l><feed><Name>博客</Name><url>https://blog.example.com:8443/feed</url></feed></l>")
            << QStringList{"博客(blog.example.com)"} << false;
        QTest::newRow("a bad entry keeps the lines before it")
            << QByteArray("<l><qq><Name>a</Name></qq><qq><Name>b<i/></Name></qq><qq><Name>c</Name></qq></l>")
            << QStringList{"a()"} << true;
    }
    void lines()
    {
        QFETCH(QByteArray, listXml);
        QFETCH(QStringList, lines);
        QFETCH(bool, failed);
        Workspace workspace(listXml);
        XmlDocument document;
        SharedState state;
        const LinesRead read = OpenWatchList(document, state).view;
        QCOMPARE(read.lines, lines);
        QCOMPARE(bool(read.failure), failed);
        if (failed)
            QVERIFY_THROWS_EXCEPTION(Error, read.rethrowFailure());
    }

    // Every child is an entry of the one walk, each text read once: what
    // cannot be read is kept as its error, for each reader to decide.
    void entries()
    {
        Workspace workspace("<l><qq><Name>a</Name><num>101</num></qq><!-- c --><qq><Name>b<i/></Name><num>102</num>"
                            "</qq><qq><Name>c</Name></qq><qq><num>104<i/></num></qq></l>");
        XmlDocument document;
        SharedState state;
        const QList<WatchEntry> entries = OpenWatchList(document, state).entries;
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries[0].line(), QStringLiteral("a(101)"));
        QVERIFY(entries[0].checkable());
        QCOMPARE(entries[1].line(), QStringLiteral("()")); // a comment reads as an entry of no texts
        QVERIFY(!entries[1].checkable());
        QVERIFY(!entries[2].name.readable());
        QCOMPARE(entries[2].number.value(), QStringLiteral("102"));
        QVERIFY_THROWS_EXCEPTION(Error, entries[2].line());
        QVERIFY(!entries[2].checkable());
        QVERIFY(!entries[3].checkable()); // no number
        QVERIFY(!entries[4].number.readable());
        QVERIFY_THROWS_EXCEPTION(Error, entries[4].number.value());
    }

    // A QQ number as a user or a file writes it.
    void qqNumbers_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("number"); // null: none
        QTest::newRow("five digits") << "12345"
                                     << "12345";
        QTest::newRow("eleven digits") << "12345678901"
                                       << "12345678901";
        QTest::newRow("full-width") << QStringLiteral("５７７６６") << "57766";
        QTest::newRow("blanks around and inside") << QStringLiteral(" 123 45\t") << "12345";
        QTest::newRow("four digits") << "1234" << QString();
        QTest::newRow("twelve digits") << "123456789012" << QString();
        QTest::newRow("a leading zero") << "0005005" << QString();
        QTest::newRow("a sign") << "-12345" << QString();
        QTest::newRow("an exponent") << "1e3" << QString();
        QTest::newRow("markup") << "<b>5009</b>" << QString();
        QTest::newRow("a right-to-left mark") << QStringLiteral("\u200F12345") << QString();
        QTest::newRow("letters") << "abc" << QString();
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢٣٤٥") << QString();
        QTest::newRow("empty") << "" << QString();
    }
    void qqNumbers()
    {
        QFETCH(QString, written);
        QFETCH(QString, number);
        QCOMPARE(QqNumber(written).value_or(QString()), number);
        QCOMPARE(QqNumber(written).has_value(), !number.isNull());
    }

    // Two lines of one feed are one feed however its address is written.
    void feedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("normalised"); // empty: no feed's address
        QTest::newRow("as it stands") << "https://blog.example.com/feed"
                                      << "https://blog.example.com/feed";
        QTest::newRow("case of scheme and host") << "HTTPS://Blog.Example.COM/Feed"
                                                 << "https://blog.example.com/Feed";
        QTest::newRow("default port, fragment") << "http://a.example:80/x?y=1#top"
                                                << "http://a.example/x?y=1";
        QTest::newRow("another port") << "http://a.example:8080/x"
                                      << "http://a.example:8080/x";
        QTest::newRow("no path") << "https://a.example"
                                 << "https://a.example/";
        QTest::newRow("ftp") << "ftp://a.example/x"
                             << "";
        QTest::newRow("words") << "not an address"
                               << "";
    }
    void feedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, normalised);
        QCOMPARE(NormalizedFeedAddress(address), normalised);
    }

    void feedsAreAddedAndFound()
    {
        Workspace workspace("<list><qq><Name>甲</Name><num>10101</num></qq></list>");
        XmlDocument document;
        SharedState state;
        OpenWatchList(document, state);
        QVERIFY(!WatchListHasFeed(document, QStringLiteral("https://blog.example.com/feed")));
        AddFeedEntry(document, QStringLiteral("博客"), QStringLiteral("https://blog.example.com/feed"));
        QVERIFY(WatchListHasFeed(document, QStringLiteral("HTTPS://BLOG.example.com:443/feed#x")));
        XmlDocument reread;
        SharedState again;
        const WatchListRead read = OpenWatchList(reread, again);
        QCOMPARE(read.view.lines, (QStringList{"甲(10101)", "博客(blog.example.com)"}));
        QVERIFY(read.entries[1].isFeed());
        QCOMPARE(read.entries[1].feed(QStringLiteral("feeds.example")),
                 QStringLiteral("https://blog.example.com/feed"));
    }

    void duplicateTestIsExact()
    {
        Workspace workspace("<l><qq><Name>a</Name><num>101</num></qq></l>");
        XmlDocument document;
        SharedState state;
        OpenWatchList(document, state);
        QVERIFY(WatchListHas(document, state, QStringLiteral("101")));
        QCOMPARE(ChildText(state.watchNode, QStringLiteral("Name")), QStringLiteral("a")); // the entry found
        for (const char *other : {"10", "1010", " 101", "101 ", ""})
            QVERIFY2(!WatchListHas(document, state, QString::fromLatin1(other)), other);
    }

    void anAdditionIsSavedAtOnce()
    {
        Workspace workspace("<?xml version='1.0' encoding='gb2312'?>\n<list><!-- mine --></list>");
        XmlDocument document;
        SharedState state;
        OpenWatchList(document, state);
        AddWatchEntry(document, state, QStringLiteral("小明 & co"), QStringLiteral("42"));
        QCOMPARE(state.watchNode.NodeName(), QStringLiteral("qq"));

        XmlDocument reread;
        SharedState again;
        QCOMPARE(OpenWatchList(reread, again).view.lines, (QStringList{"()", "小明 & co(42)"}));
        QCOMPARE(reread.DocumentElement().FirstChild().NodeName(), QStringLiteral("#comment"));
    }
};

QTEST_GUILESS_MAIN(WatchListTest)
#include "watch_list_test.moc"
