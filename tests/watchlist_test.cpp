// The watch list: reading "list.xml" at start-up, opening a watched user,
// and adding a user by number.

#include "WindowHarness.h"
#include "app/Unit1.h"
#include "feed/FeedAddresses.h"

#include <QLineEdit>
#include <QPushButton>
#include <csignal>
#include <sys/resource.h>

namespace {

const Box kNoSpace{"notice", QStringLiteral("请确认对方已开通QQ空间!"), QStringLiteral("信息提示")};
const Box kDuplicate{"notice", QStringLiteral("此用户已存在!"), QStringLiteral("信息提示")};
const Box kAskForNumber{"notice", QStringLiteral("请输入正确的QQ号码!"), QStringLiteral("信息提示")};
const Box kPermissionDenied{"notice", QStringLiteral("对不起，您无权访问该用户的日志"), QString()};
const Box kNoEntries{"notice", QStringLiteral("对方没用日志"), QString()};

const QByteArray kTwoUsers = "<?xml version=\"1.0\"?>\n<list><qq><Name>甲</Name><num>101</num></qq>"
                             "<qq><Name>乙</Name><num>102</num></qq></list>";

// Serves the default feed and the feeds of a few QQ users.
struct Services {
    TestServer server;
    Services()
    {
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        serveUser("101", RssFeed(QStringLiteral("甲的空间"), NumberedEntries(QStringLiteral("a"), 3), 8));
        serveUser("102", RssFeed(QStringLiteral("乙的空间"), NumberedEntries(QStringLiteral("b"), 2), 8));
        serveUser("200", RssFeed(QStringLiteral("新朋友"), NumberedEntries(QStringLiteral("n"), 2), 8));
        serveUser("300", RssFeed(QStringLiteral("无日志"), {}, 8));
        serveUser("400", RssFeed(QString(), NumberedEntries(QStringLiteral("u"), 1), 8));
        serveUser("403", "<error>对不起，您无权访问该用户的日志</error>");
        serveUser("404", "<error>空间未开通</error>");
    }
    void serveUser(const QString &number, const QByteArray &xml)
    {
        server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + number, xml);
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

void addUser(TForm1 &form, const QString &number, const QString &remark = {})
{
    form.Edit1->setText(number);
    form.Edit2->setText(remark);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
}

} // namespace

class WatchListTest : public QObject {
    Q_OBJECT

private slots:
    void startUpLoad_data()
    {
        QTest::addColumn<QByteArray>("listXml"); // null: no file
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty root") << QByteArray("<list/>") << QStringList() << "";
        QTest::newRow("several entries") << kTwoUsers << QStringList{"甲(101)", "乙(102)"} << "";
        QTest::newRow("entry without Name") << QByteArray("<l><qq><num>5</num></qq></l>") << QStringList{"(5)"} << "";
        QTest::newRow("entry without num") << QByteArray("<l><qq><Name>x</Name></qq></l>") << QStringList{"x()"} << "";
        QTest::newRow("non-element child")
            << QByteArray("<l><!-- note --><qq><Name>x</Name><num>1</num></qq></l>") << QStringList{"()", "x(1)"} << "";
        QTest::newRow("missing") << QByteArray() << QStringList() << "list.xml: No such file or directory.";
        QTest::newRow("malformed") << QByteArray("<l>\n<qq></l>") << QStringList()
                                   << "list.xml: line 2, column 9: Opening and ending tag mismatch: qq line 2 and l.";
    }
    void startUpLoad()
    {
        QFETCH(QByteArray, listXml);
        QFETCH(QStringList, lines);
        QFETCH(QString, error);
        Services services;
        Workspace workspace(listXml);
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(services.server), desktop);

        QCOMPARE(LinesOf(form.ListBox2), lines);
        QCOMPARE(desktop.errors(), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(workspace.read("list.xml"), listXml.isNull() ? QByteArray() : listXml);
        if (!error.isEmpty()) {
            QCOMPARE(form.windowTitle(), QStringLiteral("Initial caption")); // start-up ended there
            QCOMPARE(form.ListBox1->count(), 0);
        }
    }

    void openingAWatchedUser()
    {
        Services services;
        Workspace workspace(kTwoUsers);
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(services.server), desktop);
        form.show();
        QListWidget *list = form.ListBox2;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());

        QVERIFY(services.server.requested("/cgi-bin/cgi_rss_out?uin=102"));
        QCOMPARE(form.shared.sourceMode, QStringLiteral("QQ"));
        QCOMPARE(form.windowTitle(), QStringLiteral("乙的空间_") + services.bannerCaption());
        QCOMPARE(LinesOf(form.ListBox1), (QStringList{"b0", "b1"}));
        QCOMPARE(desktop.boxes, QList<Box>());
    }

    void openingAUserWithoutASpaceChangesNothing()
    {
        Services services;
        Workspace workspace("<list><qq><Name>x</Name><num>404</num></qq></list>");
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(services.server), desktop);
        const QString caption = form.windowTitle();
        const auto blog = form.shared.currentBlog;
        form.ListBox2->setCurrentRow(0);

        QCOMPARE(desktop.boxes, QList<Box>{kNoSpace});
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(LinesOf(form.ListBox1), (QStringList{"site0", "site1"}));
        QCOMPARE(form.shared.currentBlog, blog);
    }

    void openingAUserWhoseFeedFails()
    {
        Services services;
        Workspace workspace("<list><qq><Name>x</Name><num>999</num></qq></list>");
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(services.server), desktop);
        form.ListBox2->setCurrentRow(0);

        QCOMPARE(desktop.errors().size(), 1);
        QVERIFY(desktop.errors()[0].contains(QLatin1String("uin=999")));
        QCOMPARE(form.shared.sourceMode, QStringLiteral("QQ"));
        QCOMPARE(LinesOf(form.ListBox1), (QStringList{"site0", "site1"}));
    }

    void addingAUser_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QList<Box>>("boxes");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("watchView");
        QTest::addColumn<QString>("caption"); // "" : unchanged; "banner" : the banner alone
        QTest::addColumn<QString>("sourceMode");
        const QStringList both{"甲(101)", "乙(102)"};
        QTest::newRow("named by the feed title")
            << "200"
            << "" << QList<Box>() << QStringList{"n0", "n1"} << (both + QStringList{"新朋友(200)"}) << "banner"
            << "QQ";
        QTest::newRow("named by the remark")
            << "200"
            << "老同学" << QList<Box>() << QStringList{"n0", "n1"} << (both + QStringList{"老同学(200)"}) << "banner"
            << "QQ";
        QTest::newRow("number kept as typed")
            << " 2 a"
            << "" << QList<Box>() << QStringList{"w0"} << (both + QStringList{"w( 2 a)"}) << "banner"
            << "QQ";
        QTest::newRow("already watched") << "101"
                                         << "" << QList<Box>{kDuplicate} << QStringList{"a0", "a1", "a2"} << both
                                         << "banner"
                                         << "QQ";
        QTest::newRow("permission denied") << "403"
                                           << "" << QList<Box>{kPermissionDenied} << QStringList() << both << ""
                                           << "QQ";
        QTest::newRow("space not open") << "404"
                                        << "" << QList<Box>() << QStringList() << both << ""
                                        << "QQ";
        QTest::newRow("no entries") << "300"
                                    << "" << QList<Box>{kNoEntries} << QStringList()
                                    << (both + QStringList{"无日志(300)"}) << "banner"
                                    << "QQ";
        QTest::newRow("empty number") << ""
                                      << "x" << QList<Box>{kAskForNumber} << QStringList{"site0", "site1"} << both
                                      << "banner"
                                      << "rss";
        QTest::newRow("no channel title") << "400"
                                          << "" << QList<Box>() << QStringList{"u0"} << both << "banner"
                                          << "QQ";
    }
    void addingAUser()
    {
        QFETCH(QString, number);
        QFETCH(QString, remark);
        QFETCH(QList<Box>, boxes);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, watchView);
        QFETCH(QString, caption);
        QFETCH(QString, sourceMode);
        Services services;
        services.server.route("/cgi-bin/cgi_rss_out?uin=%202%20a",
                              RssFeed(QStringLiteral("w"), NumberedEntries(QStringLiteral("w"), 1), 8));
        Workspace workspace(kTwoUsers);
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(services.server), desktop);
        form.show();
        const QString startCaption = form.windowTitle();
        addUser(form, number, remark);

        QCOMPARE(desktop.boxes, boxes);
        QCOMPARE(LinesOf(form.ListBox1), entries);
        QCOMPARE(LinesOf(form.ListBox2), watchView);
        QCOMPARE(form.windowTitle(), caption.isEmpty() ? startCaption : services.bannerCaption());
        QCOMPARE(form.shared.sourceMode, sourceMode);
        QCOMPARE(form.Edit1->text(), QString());
        QCOMPARE(form.Edit2->text(), remark);

        // What the file holds is what the view shows; untouched unless added to.
        XmlDocument saved;
        saved.Open(workspace.path("list.xml"));
        QStringList savedLines;
        for (XmlNode entry = saved.DocumentElement().FirstChild(); entry; entry = entry.NextSibling())
            savedLines << ChildText(entry, "Name") + '(' + ChildText(entry, "num") + ')';
        QCOMPARE(savedLines, watchView);
        if (watchView == QStringList{"甲(101)", "乙(102)"})
            QCOMPARE(workspace.read("list.xml"), kTwoUsers);
    }

    void aFailedLoadKeepsTheNumber()
    {
        Services services;
        Workspace workspace(kTwoUsers);
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(services.server), desktop);
        const QString caption = form.windowTitle();
        addUser(form, "999");

        QCOMPARE(desktop.errors().size(), 1);
        QCOMPARE(form.Edit1->text(), QStringLiteral("999"));
        QCOMPARE(form.ListBox1->count(), 0);
        QCOMPARE(form.shared.currentBlog->title, QString()); // a new, empty record
        QCOMPARE(form.shared.sourceMode, QStringLiteral("rss"));
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(workspace.read("list.xml"), kTwoUsers);
    }

    void addingWithoutAWatchList()
    {
        Services services;
        Workspace workspace(QByteArray{}); // no list.xml
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(services.server), desktop);
        addUser(form, "200");

        QCOMPARE(desktop.errors(),
                 (QStringList{"list.xml: No such file or directory.",
                              "The document is not loaded (list.xml: No such file or directory)"}));
        QVERIFY(!QFile::exists(workspace.path("list.xml")));
        QCOMPARE(form.ListBox1->count(), 0); // ended before the entries
        QCOMPARE(form.windowTitle(), QStringLiteral("Initial caption"));
    }

    void aFailedSaveLeavesTheFileWhole()
    {
        Services services;
        Workspace workspace(kTwoUsers);
        RecordingDesktop desktop;
        TForm1 form(SettingsFor(services.server), desktop);
        const QString caption = form.windowTitle();
        {
            const FileSizeLimit diskFull(16);
            addUser(form, "200");
        }
        QCOMPARE(desktop.errors().size(), 1);
        QCOMPARE(desktop.errors()[0], QStringLiteral("list.xml: File too large."));
        QCOMPARE(workspace.read("list.xml"), kTwoUsers);
        QCOMPARE(LinesOf(form.ListBox2), (QStringList{"甲(101)", "乙(102)"})); // not refilled
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(form.ListBox1->count(), 0);
        QCOMPARE(QDir(workspace.path(".")).entryList(QDir::Files), QStringList{"list.xml"}); // no leftovers
    }
};

TOVREL_WINDOW_TEST_MAIN(WatchListTest)
#include "watchlist_test.moc"
