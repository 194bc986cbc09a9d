// The read state in the window: unread entries drawn bold and said so to a
// screen reader, an entry read once shown, "全部标为已读" from both lists, a
// watched user's line telling how many entries wait, and a store that cannot
// be kept costing the marks and nothing else.

#include "LineMarks.h"
#include "MenuDriver.h"
#include "WindowFixture.h"
#include "app/EntryLineDelegate.h"

#include <QAccessible>
#include <QFile>

using namespace Tovrel;

namespace {

const QByteArray kTwoUsers =
    "<list><qq><Name>甲</Name><num>101</num></qq><qq><Name>乙</Name><num>102</num></qq></list>";

struct Reader : WindowFixture {
    Reader() : WindowFixture(kTwoUsers)
    {
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 3)));
        serveUser("101", RssFeed(QStringLiteral("甲的空间"), NumberedEntries(QStringLiteral("a"), 3), 8));
        serveUser("102", RssFeed(QStringLiteral("乙的空间"), NumberedEntries(QStringLiteral("b"), 2), 8));
    }
};

// The count each line draws at its right, and whether it has the dot of
// unread entries before its text.
QList<std::pair<int, bool>> Cues(const ListBox *list)
{
    QList<std::pair<int, bool>> cues;
    for (int row = 0; row < list->count(); ++row) {
        const QModelIndex line = list->model()->index(row, 0);
        cues.append({line.data(kUnreadCountRole).toInt(), line.data(kUnreadCueRole).toBool()});
    }
    return cues;
}

QStringList ToolTips(const ListBox *list)
{
    QStringList tips;
    for (int row = 0; row < list->count(); ++row)
        tips << ShownToolTip(list->model()->index(row, 0).data(Qt::ToolTipRole).toString());
    return tips;
}

const QString kUnread = QStringLiteral("未读");
const QString kMarkAllRead = QStringLiteral("全部标为已读");

} // namespace

class ReadStateWindowTest : public QObject {
    Q_OBJECT

private slots:
    // A feed listed the first time: every entry unread. Shown, an entry is
    // read, and stays so when the feed is listed again, in a later run too.
    void entriesAreReadOnceShown()
    {
        Reader f;
        TForm1 &form = f.open();
        QCOMPARE(BoldLines(form.ListBox1), (QList<bool>{true, true, true}));
        QCOMPARE(Descriptions(form.ListBox1), (QStringList{kUnread, kUnread, kUnread}));
        QCOMPARE(form.ListBox1->lines(), (QStringList{"site0", "site1", "site2"}));

        ClickLine(form.ListBox1, 1);
        QCOMPARE(BoldLines(form.ListBox1), (QList<bool>{true, false, true}));
        QCOMPARE(Descriptions(form.ListBox1), (QStringList{kUnread, QString(), kUnread}));
        // The keyboard moving to a line shows it too.
        QTest::keyClick(form.ListBox1, Qt::Key_Down);
        QCOMPARE(BoldLines(form.ListBox1), (QList<bool>{true, false, false}));

        f.form.reset();
        TForm1 &again = f.open();
        QCOMPARE(BoldLines(again.ListBox1), (QList<bool>{true, false, false}));
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    // A watched user's line is bold while the user's feed has unread entries,
    // has the dot of unread entries, and says how many, drawn at its right
    // by the entry lines' delegate; its text stays "Name(num)".
    void watchLinesCountUnreadEntries()
    {
        Reader f;
        TForm1 &form = f.open();
        QVERIFY(dynamic_cast<EntryLineDelegate *>(form.ListBox2->itemDelegate()));
        QCOMPARE(BoldLines(form.ListBox2), (QList<bool>{false, false}));
        QCOMPARE(Cues(form.ListBox2), (QList<std::pair<int, bool>>{{0, false}, {0, false}}));
        ClickLine(form.ListBox2, 0);
        QCOMPARE(BoldLines(form.ListBox2), (QList<bool>{true, false}));
        QCOMPARE(Cues(form.ListBox2), (QList<std::pair<int, bool>>{{3, true}, {0, false}}));
        QCOMPARE(Descriptions(form.ListBox2), (QStringList{QStringLiteral("3 篇未读"), QString()}));
        QCOMPARE(ToolTips(form.ListBox2), (QStringList{QStringLiteral("3 篇未读"), QString()}));
        ClickLine(form.ListBox1, 2);
        QCOMPARE(Cues(form.ListBox2), (QList<std::pair<int, bool>>{{2, true}, {0, false}}));
        QCOMPARE(Descriptions(form.ListBox2), (QStringList{QStringLiteral("2 篇未读"), QString()}));
        QCOMPARE(form.ListBox2->lines(), (QStringList{"甲(101)", "乙(102)"}));
    }

    void markingEverythingRead_data()
    {
        QTest::addColumn<bool>("fromTheWatchView");
        QTest::newRow("entry list's menu") << false;
        QTest::newRow("watch line's menu") << true;
    }
    void markingEverythingRead()
    {
        QFETCH(bool, fromTheWatchView);
        Reader f;
        TForm1 &form = f.open();
        ClickLine(form.ListBox2, 0);
        ListBox *list = fromTheWatchView ? form.ListBox2 : form.ListBox1;
        const MenuSeen seen = UseMenu([&] { RightClick(list, LineCentre(list, 0)); }, kMarkAllRead);
        QVERIFY(seen.items.contains(kMarkAllRead));
        QCOMPARE(BoldLines(form.ListBox1), (QList<bool>{false, false, false}));
        QCOMPARE(BoldLines(form.ListBox2), (QList<bool>{false, false}));
        QCOMPARE(Descriptions(form.ListBox2), (QStringList{QString(), QString()}));
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    // A store that cannot be opened costs the marks, never the program; a
    // damaged one is moved aside and a new one begun. One box says so.
    void aStoreThatCannotBeKept_data()
    {
        QTest::addColumn<QByteArray>("storeBytes"); // null: a path that cannot be
        QTest::addColumn<Error::Kind>("kind");
        QTest::addColumn<bool>("marks");
        QTest::newRow("no place for it") << QByteArray() << Error::Kind::File << false;
        QTest::newRow("not a database") << QByteArray("this is no database").repeated(200) << Error::Kind::Damaged
                                        << true;
    }
    void aStoreThatCannotBeKept()
    {
        QFETCH(QByteArray, storeBytes);
        QFETCH(Error::Kind, kind);
        QFETCH(bool, marks);
        Reader f;
        const QString path = f.stateFolder.filePath(QStringLiteral("entries.sqlite"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(storeBytes.isNull() ? QByteArray("a file where the folder should be") : storeBytes);
        file.close();
        if (storeBytes.isNull())
            f.settings.entryStorePath = path + QStringLiteral("/entries.sqlite");
        TForm1 &form = f.open();
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{kind});
        QCOMPARE(form.ListBox1->lines(), (QStringList{"site0", "site1", "site2"}));
        QCOMPARE(BoldLines(form.ListBox1), QList<bool>(3, marks));

        f.desktop.clear();
        ClickLine(form.ListBox2, 1);
        ClickLine(form.ListBox1, 0);
        QCOMPARE(form.ListBox1->lines(), (QStringList{"b0", "b1"}));
        QCOMPARE(f.desktop.boxes, QList<Box>());
        if (!storeBytes.isNull()) {
            const QStringList aside =
                QDir(f.stateFolder.path()).entryList({QStringLiteral("entries.sqlite.damaged-*")});
            QCOMPARE(aside.size(), 1);
        }
    }
};

TOVREL_WINDOW_TEST_MAIN(ReadStateWindowTest)
#include "read_state_window_test.moc"
