// The watch list: reading "list.xml" at start-up, opening a watched user,
// and adding a user by number.

#include "WindowFixture.h"
#include "core/SiteAddresses.h"
#include "watchlist/WatchList.h"

#include <QLineEdit>
#include <QPushButton>
#include <csignal>
#include <sys/resource.h>

using namespace Tovrel;

namespace {

const Box kNoSpace{"notice", QStringLiteral("请确认对方已开通QQ空间!"), QStringLiteral("信息提示")};
const Box kDuplicate{"notice", QStringLiteral("此用户已存在!"), QStringLiteral("信息提示")};
const Box kAskForNumber{"notice", QStringLiteral("请输入正确的QQ号码!"), QStringLiteral("信息提示")};
const Box kPermissionDenied{"notice", QStringLiteral("对不起，您无权访问该用户的日志"), QString()};
const Box kNoEntries{"notice", QStringLiteral("对方没用日志"), QString()};

const QByteArray kTwoUsers = "<?xml version=\"1.0\"?>\n<list><qq><Name>甲</Name><num>10101</num></qq>"
                             "<qq><Name>乙</Name><num>10102</num></qq></list>";

// A window fixture that serves the default feed and the feeds of a few QQ
// users.
struct Services : WindowFixture {
    explicit Services(const QByteArray &listXml) : WindowFixture(listXml)
    {
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        serveUser("10101", RssFeed(QStringLiteral("甲的空间"), NumberedEntries(QStringLiteral("a"), 3), 8));
        serveUser("10102", RssFeed(QStringLiteral("乙的空间"), NumberedEntries(QStringLiteral("b"), 2), 8));
        serveUser("20000", RssFeed(QStringLiteral("新朋友"), NumberedEntries(QStringLiteral("n"), 2), 8));
        serveUser("30000", RssFeed(QStringLiteral("无日志"), {}, 8));
        serveUser("40000", RssFeed(QString(), NumberedEntries(QStringLiteral("u"), 1), 8));
        serveUser("40300", "<error>对不起，您无权访问该用户的日志</error>");
        serveUser("40400", "<error>空间未开通</error>");
    }
    QString bannerCaption() const { return ProductBanner(server.host()); }
};

// Limits the size of files this process may write, for as long as it lives:
// a save then fails the way it does on a full disk, even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved_{};
};

} // namespace

class WatchListWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startUpLoad_data()
    {
        QTest::addColumn<QByteArray>("listXml"); // null: no file
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<Error::Kind>>("errors");
        const QList<Error::Kind> none;
        QTest::newRow("empty root") << QByteArray("<list/>") << QStringList() << none;
        QTest::newRow("several entries") << kTwoUsers << QStringList{"甲(10101)", "乙(10102)"} << none;
        QTest::newRow("entry without Name") << QByteArray("<l><qq><num>5</num></qq></l>") << QStringList{"(5)"} << none;
        QTest::newRow("entry without num")
            << QByteArray("<l><qq><Name>x</Name></qq></l>") << QStringList{"x()"} << none;
        QTest::newRow("non-element child") << QByteArray("<l><!-- note --><qq><Name>x</Name><num>1</num></qq></l>")
                                           << QStringList{"()", "x(1)"} << none;
        QTest::newRow("missing") << QByteArray() << QStringList() << QList<Error::Kind>{Error::Kind::File};
        QTest::newRow("malformed") << QByteArray("<l>\n<qq></l>") << QStringList()
                                   << QList<Error::Kind>{Error::Kind::Parse};
        // The lines before a bad entry stay; start-up ends at it.
        QTest::newRow("third entry holds markup")
            << QByteArray("<l><qq><Name>a</Name><num>1</num></qq><qq><Name>b</Name><num>2</num></qq>"
                          "<qq><Name>c<i>!</i></Name><num>3</num></qq><qq><Name>d</Name><num>4</num></qq></l>")
            << QStringList{"a(1)", "b(2)"} << QList<Error::Kind>{Error::Kind::Content};
    }
    void startUpLoad()
    {
        QFETCH(QByteArray, listXml);
        QFETCH(QStringList, lines);
        QFETCH(QList<Error::Kind>, errors);
        Services f(listXml);
        TForm1 &form = f.open();

        QCOMPARE(form.ListBox2->lines(), lines);
        QCOMPARE(f.desktop.errorKinds(), errors);
        QCOMPARE(f.workspace.read("list.xml"), listXml.isNull() ? QByteArray() : listXml);
        if (!errors.isEmpty()) {
            QCOMPARE(form.windowTitle(), QStringLiteral("Initial caption")); // start-up ended there
            QCOMPARE(form.ListBox1->count(), 0);
        }
    }

    void aMissingWatchListNamesTheFile()
    {
        Services f(QByteArray{});
        f.open();
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::File});
        QCOMPARE(f.desktop.errorsShown[0].details().subject, QStringLiteral("list.xml"));
    }

    void openingAWatchedUser()
    {
        Services f(kTwoUsers);
        TForm1 &form = f.open();
        ClickLine(form.ListBox2, 1);

        QCOMPARE(f.server.hits("/cgi-bin/cgi_rss_out?uin=10102"), 1);
        QCOMPARE(form.shared.sourceMode, QStringLiteral("QQ"));
        QCOMPARE(form.windowTitle(), QStringLiteral("乙的空间_") + f.bannerCaption());
        QCOMPARE(form.ListBox1->lines(), (QStringList{"b0", "b1"}));
        QCOMPARE(f.desktop.boxes, QList<Box>());
        QCOMPARE(f.server.violations(), QStringList());
    }

    // A reply that is no feed says why, as the service put it when it did.
    void openingAUserWithoutASpaceChangesNothing_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<Box>("box");
        QTest::newRow("space not open") << "40400" << kNoSpace;
        QTest::newRow("private") << "40300" << kPermissionDenied;
    }
    void openingAUserWithoutASpaceChangesNothing()
    {
        QFETCH(QString, number);
        QFETCH(Box, box);
        Services f(QStringLiteral("<list><qq><Name>x</Name><num>%1</num></qq></list>").arg(number).toUtf8());
        TForm1 &form = f.open();
        const QString caption = form.windowTitle();
        const auto blog = form.shared.currentBlog;
        ClickLine(form.ListBox2, 0);

        QCOMPARE(f.desktop.boxes, QList<Box>{box});
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(form.ListBox1->lines(), (QStringList{"site0", "site1"}));
        QCOMPARE(form.shared.currentBlog, blog);
    }

    void openingAUserWhoseFeedFails()
    {
        Services f("<list><qq><Name>x</Name><num>99999</num></qq></list>");
        TForm1 &form = f.open();
        ClickLine(form.ListBox2, 0);

        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::HttpStatus});
        QCOMPARE(f.desktop.errorsShown[0].details().subject, FeedAddressFor(f.server.host(), QStringLiteral("99999")));
        QCOMPARE(form.shared.sourceMode, QStringLiteral("QQ"));
        QCOMPARE(form.ListBox1->lines(), (QStringList{"site0", "site1"}));
    }

    void addingAUser_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QList<Box>>("boxes");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("watchView");
        QTest::addColumn<bool>("bannerCaption"); // false: the caption is unchanged
        QTest::addColumn<QString>("sourceMode");
        const QStringList both{"甲(10101)", "乙(10102)"};
        const QList<Box> none;
        QTest::newRow("named by the feed title")
            << "20000"
            << "" << none << QStringList{"n0", "n1"} << (both + QStringList{"新朋友(20000)"}) << true << "QQ";
        QTest::newRow("named by the remark")
            << "20000"
            << "老同学" << none << QStringList{"n0", "n1"} << (both + QStringList{"老同学(20000)"}) << true << "QQ";
        // A number as a user may write it is taken as the number; anything
        // else is refused before any request, and stays to be corrected.
        QTest::newRow("full-width digits")
            << "２００００"
            << "" << none << QStringList{"n0", "n1"} << (both + QStringList{"新朋友(20000)"}) << true << "QQ";
        QTest::newRow("blanks around") << " 20000　"
                                       << "" << none << QStringList{"n0", "n1"} << (both + QStringList{"新朋友(20000)"})
                                       << true << "QQ";
        for (const char *refused : {"abc", " 2 a", "1234", "012345", "123456789012", "20000x"})
            QTest::addRow("refused: %s", refused) << refused << "" << QList<Box>{kAskForNumber}
                                                  << QStringList{"site0", "site1"} << both << false << "rss";
        QTest::newRow("already watched") << "10101"
                                         << "" << QList<Box>{kDuplicate} << QStringList{"a0", "a1", "a2"} << both
                                         << true << "QQ";
        QTest::newRow("permission denied")
            << "40300"
            << "" << QList<Box>{kPermissionDenied} << QStringList() << both << false << "QQ";
        QTest::newRow("space not open") << "40400"
                                        << "" << QList<Box>{kNoSpace} << QStringList() << both << false << "QQ";
        QTest::newRow("no entries") << "30000"
                                    << "" << QList<Box>{kNoEntries} << QStringList()
                                    << (both + QStringList{"无日志(30000)"}) << true << "QQ";
        QTest::newRow("empty number") << ""
                                      << "x" << QList<Box>{kAskForNumber} << QStringList{"site0", "site1"} << both
                                      << true << "rss";
        QTest::newRow("no channel title") << "40000"
                                          << "" << none << QStringList{"u0"} << both << true << "QQ";
    }
    void addingAUser()
    {
        QFETCH(QString, number);
        QFETCH(QString, remark);
        QFETCH(QList<Box>, boxes);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, watchView);
        QFETCH(bool, bannerCaption);
        QFETCH(QString, sourceMode);
        Services f(kTwoUsers);
        TForm1 &form = f.open();
        const QString startCaption = form.windowTitle();
        const qsizetype requestsBefore = f.server.requests().size();
        f.addUser(number, remark);

        QCOMPARE(f.desktop.boxes, boxes);
        QCOMPARE(form.ListBox1->lines(), entries);
        QCOMPARE(form.ListBox2->lines(), watchView);
        QCOMPARE(form.windowTitle(), bannerCaption ? f.bannerCaption() : startCaption);
        QCOMPARE(form.shared.sourceMode, sourceMode);
        const bool refused = !number.isEmpty() && boxes == QList<Box>{kAskForNumber};
        if (refused)
            QCOMPARE(f.server.requests().size(), requestsBefore);
        QCOMPARE(form.Edit1->text(), refused ? number : QString());
        QCOMPARE(form.Edit2->text(), remark);

        // What the file holds is what the view shows; untouched unless added to.
        XmlDocument saved;
        saved.Open(f.workspace.path("list.xml"));
        QStringList savedLines;
        for (XmlNode entry = saved.DocumentElement().FirstChild(); entry; entry = entry.NextSibling())
            savedLines << ReadWatchEntry(entry).line();
        QCOMPARE(savedLines, watchView);
        if (watchView == QStringList{"甲(10101)", "乙(10102)"})
            QCOMPARE(f.workspace.read("list.xml"), kTwoUsers);
    }

    void aFailedLoadKeepsTheNumber()
    {
        Services f(kTwoUsers);
        TForm1 &form = f.open();
        const QString caption = form.windowTitle();
        f.addUser("99999");

        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::HttpStatus});
        QCOMPARE(form.Edit1->text(), QStringLiteral("99999"));
        QCOMPARE(form.ListBox1->count(), 0);
        QCOMPARE(form.shared.currentBlog->title, QString()); // a new, empty record
        QCOMPARE(form.shared.sourceMode, QStringLiteral("rss"));
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(f.workspace.read("list.xml"), kTwoUsers);
    }

    void addingWithoutAWatchList()
    {
        Services f(QByteArray{}); // no list.xml
        TForm1 &form = f.open();
        f.addUser("20000");

        QCOMPARE(f.desktop.errorKinds(), (QList<Error::Kind>{Error::Kind::File, Error::Kind::Content}));
        QVERIFY(!QFile::exists(f.workspace.path("list.xml")));
        QCOMPARE(form.ListBox1->count(), 0); // ended before the entries
        QCOMPARE(form.windowTitle(), QStringLiteral("Initial caption"));
    }

    void aFailedSaveLeavesTheFileWhole()
    {
        Services f(kTwoUsers);
        TForm1 &form = f.open();
        const QString caption = form.windowTitle();
        {
            const FileSizeLimit diskFull(16);
            f.addUser("20000");
        }
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::File});
        QCOMPARE(f.desktop.errorsShown[0].details().subject, QStringLiteral("list.xml"));
        QCOMPARE(f.workspace.read("list.xml"), kTwoUsers);
        QCOMPARE(form.ListBox2->lines(), (QStringList{"甲(10101)", "乙(10102)"})); // not refilled
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(form.ListBox1->count(), 0);
        QCOMPARE(f.workspace.files(), QStringList{"list.xml"}); // no leftovers
    }

    // Refilling the watch view after an addition keeps the lines before a
    // bad entry.
    void aBadEntryKeepsTheLinesBeforeIt()
    {
        Services f("<l><qq><Name>a</Name><num>1</num></qq><qq><Name>b</Name><num>2</num></qq></l>");
        TForm1 &form = f.open();
        // A bad entry only an addition brings to light: the file's third
        // entry gets markup in its name after start-up.
        f.form->XMLDocument2.DocumentElement()
            .AddChild(QStringLiteral("qq"))
            .AddChild(QStringLiteral("Name"))
            .AddChild(QStringLiteral("i"));
        f.addUser("20000");
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::Content});
        QCOMPARE(form.ListBox2->lines(), (QStringList{"a(1)", "b(2)"}));
    }
};

TOVREL_WINDOW_TEST_MAIN(WatchListWindowTest)
#include "watch_list_window_test.moc"
