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

const QByteArray kWatched = "<list><qq><Name>甲</Name><num>101</num></qq><qq><Name>乙</Name><num>102</num></qq></list>";
const QStringList kWatchedEntries{QStringLiteral("qq: 甲|101"), QStringLiteral("qq: 乙|102")};

// A list of names a user may give, some of them hard for an XML writer.
const QByteArray kAwkward = "<list><qq><Name>小明 &amp; \"co\" &lt;x&gt; 'q'</Name><num>10001</num></qq>"
                            "<qq><Name> spaced  out </Name><num> 2 a&amp;b=c</num></qq>"
                            "<qq><Name>line&#10;break</Name><num>3</num></qq>"
                            "<!-- no user --><qq><Name>no number</Name></qq><qq><num>4</num></qq></list>";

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
        QTest::addColumn<int>("foreign");
        QTest::newRow("flat") << Opml(Outline("text=\"丙\" " + Feed("103")) + Outline("text=\"丁\" " + Feed("104")))
                              << QStringList{"qq: 丙|103", "qq: 丁|104"} << 0 << 0;
        QTest::newRow("nested in folders")
            << Opml(Outline("text=\"朋友\"",
                            Outline("text=\"丙\" " + Feed("103"))
                                + Outline("text=\"同学\"", Outline("text=\"丁\" " + Feed("104"))))
                    + Outline("text=\"戊\" " + Feed("105")))
            << QStringList{"qq: 丙|103", "qq: 丁|104", "qq: 戊|105"} << 0 << 0;
        QTest::newRow("watched already, or twice in the file")
            << Opml(Outline("text=\"甲2\" " + Feed("101")) + Outline("text=\"丙\" " + Feed("103"))
                    + Outline("text=\"丙2\" " + Feed("103")))
            << QStringList{"qq: 丙|103"} << 2 << 0;
        QTest::newRow("foreign addresses")
            << Opml(Outline("text=\"a\" xmlUrl=\"http://example.com/feed\"")
                    + Outline("text=\"b\" " + Feed("103", "feeds.example.org"))
                    + Outline("text=\"c\" " + Feed("103", "feeds.example.org:8081"))
                    + Outline("text=\"d\" xmlUrl=\"http://" + kHost.toUtf8() + "/cgi-bin/other?uin=103\"")
                    + Outline("text=\"e\" xmlUrl=\"ftp://" + kHost.toUtf8() + "/cgi-bin/cgi_rss_out?uin=103\"")
                    + Outline("text=\"f\" " + Feed(""))
                    + Outline("text=\"g\" xmlUrl=\"http://" + kHost.toUtf8() + "/cgi-bin/cgi_rss_out?u=103\"")
                    + Outline("text=\"h\" xmlUrl=\"not an address\"") + Outline("text=\"丙\" " + Feed("103")))
            << QStringList{"qq: 丙|103"} << 0 << 8;
        QTest::newRow("https, another case, more query") << Opml(
            Outline("text=\"丙\" xmlUrl=\"https://FEEDS.example.org:8080/cgi-bin/cgi_rss_out?x=1&amp;uin=103\""))
                                                         << QStringList{"qq: 丙|103"} << 0 << 0;
        QTest::newRow("a percent-encoded number")
            << Opml(Outline("text=\"x\" " + Feed("%202%20a%26b%3Dc"))) << QStringList{"qq: x| 2 a&b=c"} << 0 << 0;
        QTest::newRow("names: text, else title, else the number")
            << Opml(Outline("text=\"文\" title=\"题\" " + Feed("103"))
                    + Outline("text=\" \" title=\"题\" " + Feed("104")) + Outline("title=\"\" " + Feed("105")))
            << QStringList{"qq: 文|103", "qq: 题|104", "qq: 105|105"} << 0 << 0;
        QTest::newRow("no outlines") << Opml("") << QStringList() << 0 << 0;
        QTest::newRow("a watch list, in GB2312")
            << QByteArray("<?xml version='1.0' encoding='gb2312'?><list><qq><Name>\xbc\xd7</Name><num>101</num></qq>"
                          "<qq><Name>\xb1\xfb</Name><num>103</num></qq><qq><Name>no number</Name></qq><!-- c -->"
                          "<other><Name>x</Name><num>106</num></other><qq><num>104</num></qq></list>")
            << QStringList{"qq: 丙|103", "qq: 104|104"} << 1 << 0;
    }
    void import()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, added);
        QFETCH(int, alreadyWatched);
        QFETCH(int, foreign);
        OpenedList list(kWatched);
        list.workspace.write("import.opml", file);

        const ImportCounts counts = ImportWatchList(list.document, list.workspace.path("import.opml"), kHost);

        QCOMPARE(counts.added, added.size());
        QCOMPARE(counts.alreadyWatched, alreadyWatched);
        QCOMPARE(counts.foreign, foreign);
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
        QTest::newRow("malformed") << Opml(Outline("text=\"丙\" " + Feed("103"))).replace("</body>", "")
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
        list.workspace.write("import.opml", Opml(Outline("text=\"丙\" " + Feed("103")) + Outline(Feed("104"))));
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
        workspace.write("import.opml", Opml(Outline(Feed("103"))));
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
        const QByteArray users = "<list><qq><Name>小明 &amp; \"co\" &lt;x&gt;</Name><num>10001</num></qq>"
                                 "<qq><Name> spaced  out </Name><num> 2 a&amp;b=c+d</num></qq>"
                                 "<qq><Name>line&#10;break</Name><num>3</num></qq></list>";
        OpenedList from(users);
        const QString file = from.workspace.path("out.opml");
        ExportWatchList(from.document, kHost, file);

        const ImportCounts again = ImportWatchList(from.document, file, kHost);
        QCOMPARE(again.alreadyWatched, 3);
        QCOMPARE(from.workspace.read("list.xml"), users);

        OpenedList to("<list/>");
        const ImportCounts counts = ImportWatchList(to.document, file, kHost);
        QCOMPARE(counts.added, 3);
        QCOMPARE(WatchEntries(to.document), WatchEntries(from.document));
        QCOMPARE(SavedWatchEntries(QStringLiteral("list.xml")), WatchEntries(from.document));
    }
};

QTEST_GUILESS_MAIN(OpmlTest)
#include "opml_test.moc"
