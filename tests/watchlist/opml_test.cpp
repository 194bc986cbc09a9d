// OPML export and import of the watch list, on a "list.xml" in a temporary
// folder: what the export writes, that another reader (Python's
// ElementTree) reads it, what an import takes from a file and what it
// counts, and that a file that cannot be read changes nothing.

#include "WatchEntries.h"
#include "Workspace.h"
#include "core/Error.h"
#include "core/SiteAddresses.h"
#include "watchlist/WatchList.h"
#include "watchlist/WatchListImport.h"
#include "watchlist/WatchListOpml.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace Tovrel;

namespace {

const QString kHost = QStringLiteral("feeds.example.org:8080");

QByteArray Outline(const QByteArray &attributes, const QByteArray &children = {})
{
    return children.isEmpty() ? "<outline " + attributes + "/>"
                              : "<outline " + attributes + ">" + children + "</outline>";
}

QByteArray Feed(const QByteArray &number, const QByteArray &host = kHost.toUtf8())
{
    return "xmlUrl=\"http://" + host + "/cgi-bin/cgi_rss_out?uin=" + number + "\"";
}

QByteArray Opml(const QByteArray &outlines)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\"><head><title>t</title></head><body>"
        + outlines + "</body></opml>";
}

QByteArray BillionLaughs()
{
    QByteArray laughs = "<!DOCTYPE opml [<!ENTITY l0 'lol'>";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " '"
            + QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
    return laughs + "]><opml version=\"2.0\"><body><outline text=\"&l9;\" " + Feed("1") + "/></body></opml>";
}

const QByteArray kWatched =
    "<list><qq><Name>甲</Name><num>10101</num></qq><qq><Name>乙</Name><num>10102</num></qq></list>";
const QStringList kWatchedEntries{QStringLiteral("qq: 甲|10101"), QStringLiteral("qq: 乙|10102")};

// A list of names a user may give, some of them hard for an XML writer.
const QByteArray kAwkward = "<list><qq><Name>小明 &amp; \"co\" &lt;x&gt; 'q'</Name><num>10001</num></qq>"
                            "<qq><Name> spaced  out </Name><num> 2 a&amp;b=c</num></qq>"
                            "<qq><Name>line&#10;break</Name><num>3</num></qq>"
                            "<!-- no user --><qq><Name>no number</Name></qq><qq><num>4</num></qq>"
                            "<feed><Name>博客</Name><url>https://blog.example.com/feed</url></feed></list>";

struct OpenedList {
    explicit OpenedList(const QByteArray &listXml) : workspace(listXml) { OpenWatchList(document, state); }

    Workspace workspace;
    XmlDocument document;
    SharedState state;
};

} // namespace

class OpmlTest : public QObject {
    Q_OBJECT

private slots:
    void exportContent()
    {
        OpenedList list(kAwkward);
        const QDateTime created(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC);
        const QString expected =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<opml version=\"2.0\">\n"
                           "    <head>\n"
                           "        <title>Quenlar Tovrel watch list</title>\n"
                           "        <dateCreated>Tue, 05 Mar 2024 07:08:09 GMT</dateCreated>\n"
                           "    </head>\n"
                           "    <body>\n"
                           "        <outline type=\"rss\" text=\"小明 &amp; &quot;co&quot; &lt;x&gt; 'q'\" "
                           "title=\"小明 &amp; &quot;co&quot; &lt;x&gt; 'q'\" "
                           "xmlUrl=\"http://feeds.example.org:8080/cgi-bin/cgi_rss_out?uin=10001\"/>\n"
                           "        <outline type=\"rss\" text=\" spaced  out \" title=\" spaced  out \" "
                           "xmlUrl=\"http://feeds.example.org:8080/cgi-bin/cgi_rss_out?uin=%202%20a%26b%3Dc\"/>\n"
                           "        <outline type=\"rss\" text=\"line&#10;break\" title=\"line&#10;break\" "
                           "xmlUrl=\"http://feeds.example.org:8080/cgi-bin/cgi_rss_out?uin=3\"/>\n"
                           "        <outline type=\"rss\" text=\"\" title=\"\" "
                           "xmlUrl=\"http://feeds.example.org:8080/cgi-bin/cgi_rss_out?uin=4\"/>\n"
                           "        <outline type=\"rss\" text=\"博客\" title=\"博客\" "
                           "xmlUrl=\"https://blog.example.com/feed\"/>\n"
                           "    </body>\n"
                           "</opml>\n");
        QCOMPARE(QString::fromUtf8(WatchListOpml(list.document, kHost, created)), expected);
    }

    // Another program's parser reads what the export writes.
    void anotherReaderReadsTheExport()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QVERIFY2(!python.isEmpty(), "python3 is not installed (scripts/install-deps installs it)");
        OpenedList list(kAwkward);
        const QString file = list.workspace.path(QStringLiteral("关注列表.opml"));
        ExportWatchList(list.document, kHost, file);

        QProcess reader;
        reader.start(python, {QStringLiteral(TOVREL_READ_OPML), file});
        QVERIFY(reader.waitForFinished(60000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        const QString address = FeedAddressFor(kHost, QString());
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{
                     "Quenlar Tovrel watch list",
                     "('rss', '小明 & \"co\" <x> \\'q\\'', '小明 & \"co\" <x> \\'q\\'', '" + address + "10001')",
                     "('rss', ' spaced  out ', ' spaced  out ', '" + address + "%202%20a%26b%3Dc')",
                     "('rss', 'line\\nbreak', 'line\\nbreak', '" + address + "3')",
                     "('rss', '', '', '" + address + "4')",
                     "('rss', '博客', '博客', 'https://blog.example.com/feed')",
                 }));
    }

    void exportingWithoutAWatchList()
    {
        Workspace workspace("<list>");
        XmlDocument document;
        SharedState state;
        QVERIFY_THROWS_EXCEPTION(Error, OpenWatchList(document, state));
        try {
            ExportWatchList(document, kHost, workspace.path("out.opml"));
            QFAIL("exported");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::Content);
        }
        QVERIFY(!QFile::exists(workspace.path("out.opml")));
    }

    void import_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("alreadyWatched");
        QTest::addColumn<int>("unrecognised");
        QTest::newRow("flat") << Opml(Outline("text=\"丙\" " + Feed("10103")) + Outline("text=\"丁\" " + Feed("10104")))
                              << QStringList{"qq: 丙|10103", "qq: 丁|10104"} << 0 << 0;
        QTest::newRow("nested in folders")
            << Opml(Outline("text=\"朋友\"",
                            Outline("text=\"丙\" " + Feed("10103"))
                                + Outline("text=\"同学\"", Outline("text=\"丁\" " + Feed("10104"))))
                    + Outline("text=\"戊\" " + Feed("10105")))
            << QStringList{"qq: 丙|10103", "qq: 丁|10104", "qq: 戊|10105"} << 0 << 0;
        QTest::newRow("watched already, or twice in the file")
            << Opml(Outline("text=\"甲2\" " + Feed("10101")) + Outline("text=\"丙\" " + Feed("10103"))
                    + Outline("text=\"丙2\" " + Feed("10103")))
            << QStringList{"qq: 丙|10103"} << 2 << 0;
        // Any other http or https address is a feed followed by its address,
        // normalised; what is no such address, or names no QQ number, is
        // not recognised.
        QTest::newRow("feeds by address")
            << Opml(Outline("text=\"a\" xmlUrl=\"HTTP://Blog.Example.COM:80/feed#top\"")
                    + Outline("text=\"b\" " + Feed("10103", "feeds.example.org"))
                    + Outline("text=\"c\" xmlUrl=\"http://" + kHost.toUtf8() + "/cgi-bin/other?uin=10103\"")
                    + Outline("title=\"d\" xmlUrl=\"https://example.org/atom.xml\"")
                    + Outline("text=\"e\" xmlUrl=\"ftp://" + kHost.toUtf8() + "/cgi-bin/cgi_rss_out?uin=10103\"")
                    + Outline("text=\"f\" xmlUrl=\"not an address\"") + Outline("text=\"丙\" " + Feed("10103")))
            << QStringList{"feed: a|http://blog.example.com/feed",
                           "feed: b|http://feeds.example.org/cgi-bin/cgi_rss_out?uin=10103",
                           "feed: c|http://" + kHost + "/cgi-bin/other?uin=10103",
                           "feed: d|https://example.org/atom.xml", "qq: 丙|10103"}
            << 0 << 2;
        QTest::newRow("https, another case, more query") << Opml(
            Outline("text=\"丙\" xmlUrl=\"https://FEEDS.example.org:8080/cgi-bin/cgi_rss_out?x=1&amp;uin=10103\""))
                                                         << QStringList{"qq: 丙|10103"} << 0 << 0;
        // A QQ number is 5 to 11 digits, not beginning with 0; full-width
        // digits are digits and blanks are dropped.
        QTest::newRow("numbers as written") << Opml(
            Outline("text=\"a\" " + Feed("%EF%BC%95%EF%BC%97%EF%BC%97%EF%BC%96%EF%BC%96"))
            + Outline("text=\"b\" " + Feed("%2012345%20")) + Outline("text=\"c\" " + Feed("0005005"))
            + Outline("text=\"d\" " + Feed("-5")) + Outline("text=\"e\" " + Feed("1e3"))
            + Outline("text=\"f\" " + Feed("%3Cb%3E5009%3C%2Fb%3E")) + Outline("text=\"g\" " + Feed("%E2%80%8F12345"))
            + Outline("text=\"h\" " + Feed(QByteArray(32, '7'))) + Outline("text=\"i\" " + Feed("1234"))
            + Outline("text=\"j\" " + Feed("123456789012")) + Outline("text=\"k\" " + Feed(""))
            + Outline("text=\"l\" " + Feed("%202%20a%26b%3Dc")))
                                            << QStringList{"qq: a|57766", "qq: b|12345"} << 0 << 10;
        QTest::newRow("names: text, else title, else the number")
            << Opml(Outline("text=\"文\" title=\"题\" " + Feed("10103"))
                    + Outline("text=\" \" title=\"题\" " + Feed("10104")) + Outline("title=\"\" " + Feed("10105")))
            << QStringList{"qq: 文|10103", "qq: 题|10104", "qq: 10105|10105"} << 0 << 0;
        QTest::newRow("no outlines") << Opml("") << QStringList() << 0 << 0;
        QTest::newRow("a watch list, in GB2312")
            << QByteArray("<?xml version='1.0' encoding='gb2312'?><list><qq><Name>\xbc\xd7</Name><num>10101</num></qq>"
                          "<qq><Name>\xb1\xfb</Name><num>10103</num></qq><qq><Name>no number</Name></qq><!-- c -->"
                          "<other><Name>x</Name><num>10106</num></other><qq><num>10104</num></qq></list>")
            << QStringList{"qq: 丙|10103", "qq: 10104|10104"} << 1 << 0;
    }
    void import()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, added);
        QFETCH(int, alreadyWatched);
        QFETCH(int, unrecognised);
        OpenedList list(kWatched);
        list.workspace.write("import.opml", file);

        const ImportCounts counts = ImportWatchList(list.document, list.workspace.path("import.opml"), kHost);

        QCOMPARE(counts.added, added.size());
        QCOMPARE(counts.alreadyWatched, alreadyWatched);
        QCOMPARE(counts.unrecognised, unrecognised);
        QCOMPARE(WatchEntries(list.document), kWatchedEntries + added);
        if (added.isEmpty())
            QCOMPARE(list.workspace.read("list.xml"), kWatched); // not even rewritten
        else
            QCOMPARE(SavedWatchEntries(QStringLiteral("list.xml")), kWatchedEntries + added);
    }

    void aFileThatCannotBeReadChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: no such file
        QTest::addColumn<Error::Kind>("error");
        QTest::addColumn<int>("line");
        QTest::newRow("malformed") << Opml(Outline("text=\"丙\" " + Feed("10103"))).replace("</body>", "")
                                   << Error::Kind::Parse << 2;
        QTest::newRow("billion laughs") << BillionLaughs() << Error::Kind::Parse << 1;
        QTest::newRow("missing") << QByteArray() << Error::Kind::File << 0;
    }
    void aFileThatCannotBeReadChangesNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(Error::Kind, error);
        QFETCH(int, line);
        OpenedList list(kWatched);
        const QString path = list.workspace.path("import.opml");
        if (!file.isNull())
            list.workspace.write("import.opml", file);
        try {
            ImportWatchList(list.document, path, kHost);
            QFAIL("imported");
        } catch (const Error &caught) {
            QCOMPARE(caught.kind(), error);
            QCOMPARE(caught.details().subject, path);
            QCOMPARE(caught.details().line, line);
            if (line > 0)
                QVERIFY(caught.details().column > 0);
        }
        QCOMPARE(WatchEntries(list.document), kWatchedEntries);
        QCOMPARE(list.workspace.read("list.xml"), kWatched);
    }

    void aFailedSaveTakesTheImportOut()
    {
        OpenedList list(kWatched);
        list.workspace.write("import.opml", Opml(Outline("text=\"丙\" " + Feed("10103")) + Outline(Feed("10104"))));
        QVERIFY(QFile::remove(list.workspace.path("list.xml")));
        QVERIFY(QDir().mkdir(list.workspace.path("list.xml")));
        try {
            ImportWatchList(list.document, list.workspace.path("import.opml"), kHost);
            QFAIL("imported");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::File);
        }
        QCOMPARE(WatchEntries(list.document), kWatchedEntries);
        QVERIFY(QDir().rmdir(list.workspace.path("list.xml")));
        list.workspace.write("list.xml", kWatched);
        list.document.Save();
        QCOMPARE(SavedWatchEntries(QStringLiteral("list.xml")), kWatchedEntries);
    }

    void importingWithoutAWatchList()
    {
        Workspace workspace("<list>");
        workspace.write("import.opml", Opml(Outline(Feed("10103"))));
        XmlDocument document;
        SharedState state;
        QVERIFY_THROWS_EXCEPTION(Error, OpenWatchList(document, state));
        try {
            ImportWatchList(document, workspace.path("import.opml"), kHost);
            QFAIL("imported");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::Content);
        }
        QCOMPARE(workspace.read("list.xml"), QByteArray("<list>"));
    }

    // Exported and imported into an empty list, the users come back as they
    // were; imported into the list they came from, they change nothing.
    void exportThenImport()
    {
        const QByteArray users =
            "<list><qq><Name>小明 &amp; \"co\" &lt;x&gt;</Name><num>10001</num></qq>"
            "<qq><Name> spaced  out </Name><num>20002</num></qq>"
            "<qq><Name>line&#10;break</Name><num>30003</num></qq>"
            "<feed><Name>博客</Name><url>https://blog.example.com/feed?a=1&amp;b=2</url></feed></list>";
        OpenedList from(users);
        const QString file = from.workspace.path("out.opml");
        ExportWatchList(from.document, kHost, file);

        const ImportCounts again = ImportWatchList(from.document, file, kHost);
        QCOMPARE(again.alreadyWatched, 4);
        QCOMPARE(from.workspace.read("list.xml"), users);

        OpenedList to("<list/>");
        const ImportCounts counts = ImportWatchList(to.document, file, kHost);
        QCOMPARE(counts.added, 4);
        QCOMPARE(WatchEntries(to.document), WatchEntries(from.document));
        QCOMPARE(SavedWatchEntries(QStringLiteral("list.xml")), WatchEntries(from.document));
    }
};

QTEST_GUILESS_MAIN(OpmlTest)
#include "opml_test.moc"
