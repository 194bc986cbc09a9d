// Removing and renaming watched users on a "list.xml" in a temporary
// folder: the file after each change reads back as the document holds it,
// and a save that fails puts the document back as it was.

#include "WatchEntries.h"
#include "Workspace.h"
#include "core/Error.h"
#include "watchlist/WatchList.h"
#include "watchlist/WatchListEdits.h"

#include <QtTest>

using namespace Tovrel;

namespace {

const QByteArray kThreeUsers = "<list><qq><Name>甲</Name><num>101</num></qq><qq><Name>乙</Name><num>102</num></qq>"
                               "<qq><Name>丙</Name><num>103</num></qq></list>";
const QString kFirst = QStringLiteral("qq: 甲|101");
const QString kSecond = QStringLiteral("qq: 乙|102");
const QString kThird = QStringLiteral("qq: 丙|103");

// A watch list opened as the window opens it at start-up.
struct OpenedList {
    explicit OpenedList(const QByteArray &listXml) : workspace(listXml) { OpenWatchList(document, state); }

    Workspace workspace;
    XmlDocument document;
    SharedState state;
};

enum class Command { RemoveFirst, RemoveLast, Rename, RenameUnnamed, Add };

void Run(Command command, OpenedList &list)
{
    switch (command) {
    case Command::RemoveFirst: RemoveWatchEntry(list.document, list.state, 0); break;
    case Command::RemoveLast: RemoveWatchEntry(list.document, list.state, 2); break;
    case Command::Rename: RenameWatchEntry(list.document, 1, QStringLiteral("新名字")); break;
    case Command::RenameUnnamed: RenameWatchEntry(list.document, 2, QStringLiteral("新名字")); break;
    case Command::Add: AddWatchEntry(list.document, list.state, QStringLiteral("新"), QStringLiteral("200")); break;
    }
}

} // namespace

class WatchListEditsTest : public QObject {
    Q_OBJECT

private slots:
    void removal_data()
    {
        QTest::addColumn<QByteArray>("listXml");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("opened"); // the entry watchNode refers to; -1: none
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("watchNodeCleared");
        QTest::newRow("first, the one opened") << kThreeUsers << 0 << 0 << QStringList{kSecond, kThird} << true;
        QTest::newRow("middle, another opened") << kThreeUsers << 1 << 2 << QStringList{kFirst, kThird} << false;
        QTest::newRow("last, none opened") << kThreeUsers << 2 << -1 << QStringList{kFirst, kSecond} << false;
        QTest::newRow("a comment's line") << QByteArray("<l><!-- note --><qq><Name>a</Name><num>1</num></qq></l>") << 0
                                          << 1 << QStringList{"qq: a|1"} << false;
        QTest::newRow("the only one") << QByteArray("<l><qq><Name>a</Name><num>1</num></qq></l>") << 0 << 0
                                      << QStringList() << true;
        // The texts on either side read back from the file as one.
        QTest::newRow("between two texts, the second opened")
            << QByteArray("<l>a<qq><num>1</num></qq>b<qq><num>2</num></qq></l>") << 1 << 2
            << QStringList{"#text: |", "qq: |2"} << true;
        QTest::newRow("between two CDATA sections") << QByteArray("<l><![CDATA[a]]><!-- c --><![CDATA[b]]></l>") << 1
                                                    << 0 << QStringList{"#cdata-section: |"} << false;
    }
    void removal()
    {
        QFETCH(QByteArray, listXml);
        QFETCH(int, row);
        QFETCH(int, opened);
        QFETCH(QStringList, entries);
        QFETCH(bool, watchNodeCleared);
        OpenedList list(listXml);
        const XmlNode openedEntry = opened >= 0 ? list.document.DocumentElement().ChildAt(opened) : XmlNode();
        list.state.watchNode = openedEntry;

        RemoveWatchEntry(list.document, list.state, row);

        QCOMPARE(WatchEntries(list.document), entries);
        QCOMPARE(SavedWatchEntries(QStringLiteral("list.xml")), entries);
        QCOMPARE(list.state.watchNode, watchNodeCleared ? XmlNode() : openedEntry);
        if (!watchNodeCleared && openedEntry)
            QCOMPARE(list.state.watchNode, list.document.DocumentElement().ChildAt(std::min(opened, row)));
        if (entries.value(0).startsWith(QLatin1Char('#')))
            QCOMPARE(list.document.DocumentElement().FirstChild().Text(), QStringLiteral("ab"));
    }

    void removingOutsideTheListChangesNothing()
    {
        OpenedList list(kThreeUsers);
        QVERIFY_THROWS_EXCEPTION(Error, RemoveWatchEntry(list.document, list.state, 3));
        QCOMPARE(list.workspace.read("list.xml"), kThreeUsers);
        QCOMPARE(WatchEntries(list.document), (QStringList{kFirst, kSecond, kThird}));
    }

    void rename_data()
    {
        QTest::addColumn<QByteArray>("listXml");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<QString>("entry"); // the first entry afterwards
        const QByteArray one = "<l><qq><Name>旧</Name><num>1</num></qq></l>";
        QTest::newRow("blanks around it") << one << " \t新名字　 " << true << "qq: 新名字|1";
        QTest::newRow("blanks inside kept") << one << "新  名字" << true << "qq: 新  名字|1";
        QTest::newRow("markup is text") << one << "<b>&amp;</b>" << true << "qq: <b>&amp;</b>|1";
        QTest::newRow("empty") << one << "" << false << "qq: 旧|1";
        QTest::newRow("blank") << one << " \t " << false << "qq: 旧|1";
        QTest::newRow("an entry without Name")
            << QByteArray("<l><qq><num>1</num></qq></l>") << "新" << true << "qq: 新|1";
        QTest::newRow("a name in CDATA") << QByteArray("<l><qq><Name><![CDATA[旧]]></Name><num>1</num></qq></l>")
                                         << "新" << true << "qq: 新|1";
    }
    void rename()
    {
        QFETCH(QByteArray, listXml);
        QFETCH(QString, typed);
        QFETCH(bool, renamed);
        QFETCH(QString, entry);
        OpenedList list(listXml);

        QCOMPARE(RenameWatchEntry(list.document, 0, typed), renamed);

        QCOMPARE(WatchEntries(list.document), QStringList{entry});
        if (renamed)
            QCOMPARE(SavedWatchEntries(QStringLiteral("list.xml")), QStringList{entry});
        else
            QCOMPARE(list.workspace.read("list.xml"), listXml); // not even rewritten
    }

    void theNameOfALine()
    {
        OpenedList list("<l><qq><Name> 甲 </Name><num>1</num></qq><qq><num>2</num></qq></l>");
        QCOMPARE(WatchEntryName(list.document, 0), QStringLiteral(" 甲 "));
        QCOMPARE(WatchEntryName(list.document, 1), QString());
    }

    // A comment or text among the entries shows as a line, but has no name
    // to change.
    void aLineThatIsNoUserHasNoName()
    {
        const QByteArray listXml = "<l><!-- c --><qq><num>1</num></qq>text</l>";
        OpenedList list(listXml);
        for (int row : {0, 2}) {
            for (const auto &ask : std::initializer_list<std::function<void()>>{
                     [&] { WatchEntryName(list.document, row); },
                     [&] { RenameWatchEntry(list.document, row, QStringLiteral("x")); }}) {
                try {
                    ask();
                    QFAIL("named");
                } catch (const Error &error) {
                    QCOMPARE(error.kind(), Error::Kind::Content);
                }
            }
        }
        QCOMPARE(list.workspace.read("list.xml"), listXml);
        QCOMPARE(WatchEntries(list.document), (QStringList{"#comment: |", "qq: |1", "#text: |"}));
    }

    // An addition that cannot be saved is the exception: its entry stays in
    // the list in memory, as the error box says, and the next save writes it.
    void aFailedAdditionKeepsItsEntry()
    {
        OpenedList list("<list><qq><Name>甲</Name><num>101</num></qq></list>");
        QVERIFY(QFile::remove(list.workspace.path("list.xml")));
        QVERIFY(QDir().mkdir(list.workspace.path("list.xml")));
        QVERIFY_THROWS_EXCEPTION(Error, Run(Command::Add, list));
        QCOMPARE(WatchEntries(list.document), (QStringList{"qq: 甲|101", "qq: 新|200"}));
        QCOMPARE(ChildText(list.state.watchNode, QStringLiteral("num")), QStringLiteral("200"));
    }

    // A directory in the file's place makes the save fail, for root too.
    void aFailedSavePutsTheDocumentBack_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("removing the first") << Command::RemoveFirst;
        QTest::newRow("removing the last") << Command::RemoveLast;
        QTest::newRow("renaming") << Command::Rename;
        QTest::newRow("renaming an entry without Name") << Command::RenameUnnamed;
    }
    void aFailedSavePutsTheDocumentBack()
    {
        QFETCH(Command, command);
        const QByteArray listXml = "<list><qq><Name>甲</Name><num>101</num></qq><qq><Name>乙</Name><num>102</num></qq>"
                                   "<qq><num>103</num></qq></list>";
        OpenedList list(listXml);
        const QStringList before = WatchEntries(list.document);
        const XmlNode first = list.document.DocumentElement().FirstChild();
        list.state.watchNode = first;
        QVERIFY(QFile::remove(list.workspace.path("list.xml")));
        QVERIFY(QDir().mkdir(list.workspace.path("list.xml")));

        try {
            Run(command, list);
            QFAIL("the save succeeded");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::File);
        }

        QCOMPARE(WatchEntries(list.document), before);
        QCOMPARE(list.state.watchNode, first);
        QVERIFY(QFileInfo(list.workspace.path("list.xml")).isDir());
        // The document is whole again: once the file is back, it saves as
        // it was read.
        QVERIFY(QDir().rmdir(list.workspace.path("list.xml")));
        list.workspace.write("list.xml", listXml);
        list.document.Save();
        QCOMPARE(SavedWatchEntries(QStringLiteral("list.xml")), before);
    }

    void withoutAWatchListNothingIsChanged()
    {
        Workspace workspace("<list>");
        XmlDocument document;
        SharedState state;
        QVERIFY_THROWS_EXCEPTION(Error, OpenWatchList(document, state));
        for (const auto &change : std::initializer_list<std::function<void()>>{
                 [&] { RemoveWatchEntry(document, state, 0); },
                 [&] { RenameWatchEntry(document, 0, QStringLiteral("x")); }}) {
            try {
                change();
                QFAIL("changed");
            } catch (const Error &error) {
                QCOMPARE(error.kind(), Error::Kind::Content);
            }
        }
        QCOMPARE(workspace.read("list.xml"), QByteArray("<list>"));
    }
};

QTEST_GUILESS_MAIN(WatchListEditsTest)
#include "watch_list_edits_test.moc"
