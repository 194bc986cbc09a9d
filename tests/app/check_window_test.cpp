// The check of every watched user, through the window: what starts it (the
// window's start, F5, "检查全部", "检查此用户", the interval), what it shows (the busy bar,
// the lines' marks, a failed user's line), what it tells (one desktop
// notification, to a notification service of the test's own), and that it
// never takes the window: a handler's own fetch goes on beside it, closing
// the window ends it.

#include "FakeNotificationService.h"
#include "MenuDriver.h"
#include "PrivateBus.h"
#include "WindowFixture.h"
#include "app/LineListView.h"
#include "app/ListLines.h"
#include "model/ReaderModel.h"

#include <QProgressBar>

using namespace Tovrel;

namespace {

const QByteArray kThreeUsers = "<list><qq><Name>甲</Name><num>101</num></qq><qq><Name>乙</Name><num>102</num></qq>"
                               "<qq><Name>丙</Name><num>103</num></qq></list>";

struct Checker : WindowFixture {
    Checker() : WindowFixture(kThreeUsers)
    {
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        for (const char *number : {"101", "102", "103"})
            post(QString::fromLatin1(number), 2);
    }
    // The user's feed holds count entries.
    void post(const QString &number, int count)
    {
        serveUser(number, RssFeed(number, NumberedEntries(number + QStringLiteral("-"), count), 8));
    }
    int requestsFor(const QString &number) const
    {
        return server.hits(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + number);
    }
    // Opens the window, active, as a user has it when pressing keys.
    TForm1 &openActive(Engine engine = Engine::Off)
    {
        TForm1 &window = open(engine);
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the window never became active");
        return window;
    }
    // Waits for a check, started or about to start, to end.
    static bool checked(TForm1 &window)
    {
        return QTest::qWaitFor([&] { return !window.model().checking(); }, 30000);
    }
};

// A list of lines that says whether a change of its lines has it laid out
// again.
struct CountingLines : LineListView {
    explicit CountingLines(ListLines *lines) : LineListView(nullptr) { setModel(lines); }
    void doItemsLayout() override
    {
        ++layouts;
        LineListView::doItemsLayout();
    }
    // The layouts that what changed since the last call asks for.
    int layoutsAskedFor()
    {
        layouts = 0;
        executeDelayedItemsLayout();
        return layouts;
    }
    int layouts = 0;
};

QStringList Descriptions(const ListBox *list)
{
    QStringList said;
    for (int row = 0; row < list->count(); ++row)
        said << list->model()->index(row, 0).data(Qt::AccessibleDescriptionRole).toString();
    return said;
}

} // namespace

class CheckWindowTest : public QObject {
    Q_OBJECT

private slots:
    // A check marks each line it checks as it goes: the line is drawn
    // again, and the list, however long, is not laid out again for it.
    void aMarkedLineIsAllThatChanges()
    {
        ListLines lines(nullptr);
        QStringList many;
        for (int row = 0; row < 5000; ++row)
            many << QStringLiteral("用户%1(%2)").arg(row).arg(20000000 + row);
        lines.setLines(many);
        CountingLines list(&lines);
        list.resize(200, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.layoutsAskedFor();
        for (const int row : {0, 1, 4999, 2500})
            lines.setMark(row, LineMark{true, QStringLiteral("1 篇未读"), QStringLiteral("1 篇未读"), true});
        lines.setMark(1, LineMark{});
        QCOMPARE(list.layoutsAskedFor(), 0);
        QVERIFY(lines.index(0).data(Qt::FontRole).value<QFont>().bold());
        // New lines are laid out.
        lines.setLines(many.mid(10));
        QCOMPARE(list.layoutsAskedFor(), 1);
    }

    void startingACheck_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("the window's start") << "start";
        QTest::newRow("F5") << "F5";
        QTest::newRow("检查全部") << "menu";
    }
    void startingACheck()
    {
        QFETCH(QString, way);
        Checker f;
        if (way == QLatin1String("start"))
            f.settings.checkInterval = std::chrono::hours(1);
        TForm1 &form =
            f.openActive(way == QLatin1String("start") ? WindowFixture::Engine::On : WindowFixture::Engine::Off);
        if (way == QLatin1String("F5"))
            QTest::keyClick(&form, Qt::Key_F5);
        else if (way == QLatin1String("menu"))
            UseMenu([&] { RightClick(form.ListBox2, LineCentre(form.ListBox2, 1)); }, QStringLiteral("检查全部"));
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("103") == 1; }, 30000));
        QVERIFY(f.checked(form));
        for (const char *number : {"101", "102", "103"})
            QCOMPARE(f.requestsFor(QString::fromLatin1(number)), 1);
        QCOMPARE(Descriptions(form.ListBox2), QStringList(3, QStringLiteral("2 篇未读")));
        QCOMPARE(form.ListBox1->lines(), (QStringList{"site0", "site1"})); // the listing is the window's own
        QCOMPARE(f.desktop.boxes, QList<Box>());
        QCOMPARE(f.desktop.notifications.size(), 0); // a first check only sets the marks
    }

    // 检查此用户 checks the user of the line it was asked on, and no other.
    void checkingOneUser()
    {
        Checker f;
        TForm1 &form = f.openActive(WindowFixture::Engine::Off);
        UseMenu([&] { RightClick(form.ListBox2, LineCentre(form.ListBox2, 1)); }, QStringLiteral("检查此用户"));
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("102") == 1; }, 30000));
        QVERIFY(f.checked(form));
        QCOMPARE(f.requestsFor(QStringLiteral("101")), 0);
        QCOMPARE(f.requestsFor(QStringLiteral("103")), 0);
        QCOMPARE(Descriptions(form.ListBox2), (QStringList{QString(), QStringLiteral("2 篇未读"), QString()}));
    }

    // Every interval, a check again.
    void checkingEveryInterval()
    {
        Checker f;
        f.settings.checkInterval = std::chrono::milliseconds(200);
        f.open(WindowFixture::Engine::On);
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("101") >= 3; }, 30000));
    }

    // While a check runs: the bar shows, a second check starts nothing, and a
    // handler's own fetch goes ahead at once.
    void aCheckNeverTakesTheWindow()
    {
        Checker f;
        for (const char *number : {"101", "102", "103"})
            f.serveUser(QString::fromLatin1(number), TestServer::Reply{.silent = true});
        TForm1 &form = f.openActive();
        QProgressBar *bar = form.findChild<QProgressBar *>();
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("103") == 1; }, 30000));
        QVERIFY(bar->isVisible());
        QCOMPARE(form.ListBox2->accessibleDescription(), QStringLiteral("正在检查更新"));
        QTest::keyClick(&form, Qt::Key_F5);
        f.addUser(QString()); // the site's feed, while the check waits
        QCOMPARE(form.ListBox1->lines(), (QStringList{"site0", "site1"}));
        QCOMPARE(f.desktop.boxes.size(), 1); // "请输入正确的QQ号码!"
        QVERIFY(form.model().checking());
        for (const char *number : {"101", "102", "103"})
            QCOMPARE(f.requestsFor(QString::fromLatin1(number)), 1);
        // Closing the window ends the check at once.
        form.close();
        QVERIFY(!form.model().checking());
    }

    // A user whose check fails keeps its line, which says why; no box.
    void aFailedUserSaysSo()
    {
        Checker f;
        f.serveUser("102", TestServer::Reply{.status = 404, .body = "no"});
        f.serveUser("103", QByteArray("<error>对不起，您无权访问该用户的日志</error>"));
        TForm1 &form = f.openActive();
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("103") == 1; }, 30000));
        QVERIFY(f.checked(form));
        const QStringList said = Descriptions(form.ListBox2);
        QCOMPARE(said[0], QStringLiteral("2 篇未读"));
        QVERIFY2(said[1].startsWith(QStringLiteral("上次检查失败：")) && said[1].contains(QLatin1String("404")),
                 qPrintable(said[1]));
        QCOMPARE(said[2], QStringLiteral("上次检查失败：对不起，您无权访问该用户的日志"));
        QCOMPARE(form.ListBox2->lines(), (QStringList{"甲(101)", "乙(102)", "丙(103)"}));
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    // New entries since the last check: one notification a check, through
    // the desktop's notification service; activating it opens the newest
    // user, and each user's action, where the service shows actions, opens
    // that user.
    void tellingTheUser_data()
    {
        QTest::addColumn<QStringList>("posting"); // the users with new entries
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("invoked");
        QTest::addColumn<QString>("opened");
        const QStringList body{QStringLiteral("body")};
        const QStringList actions{QStringLiteral("body"), QStringLiteral("actions")};
        const QStringList defaultOnly{"default", "Open"};
        const QStringList twoUsers{"default", "Open", "choice-0", "丙", "choice-1", "甲"};
        QTest::newRow("one user") << QStringList{"102"} << body << "乙 发表了新日志"
                                  << "102-2" << defaultOnly << "default"
                                  << "102";
        QTest::newRow("two users, activated: the newer")
            << QStringList{"101", "103"} << body << "2 位关注的用户发表了新日志"
            << "丙：103-2\n甲：101-2" << defaultOnly << "default"
            << "103";
        QTest::newRow("two users, the older's action")
            << QStringList{"101", "103"} << actions << "2 位关注的用户发表了新日志"
            << "丙：103-2\n甲：101-2" << twoUsers << "choice-1"
            << "101";
    }
    void tellingTheUser()
    {
        QFETCH(QStringList, posting);
        QFETCH(QStringList, capabilities);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        QFETCH(QStringList, actions);
        QFETCH(QString, invoked);
        QFETCH(QString, opened);
        PrivateBus bus;
        QVERIFY2(!bus.address().isEmpty(), qPrintable(bus.errors()));
        FakeNotificationService service(bus.connection(QStringLiteral("service")), capabilities);
        QVERIFY(service.isRegistered());
        DesktopNotifier notifier(bus.connection(QStringLiteral("program")));
        Checker f;
        f.desktop.notifier = &notifier;
        TForm1 &form = f.openActive();
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("103") == 1; }, 30000));
        QVERIFY(f.checked(form));

        for (const QString &number : posting)
            f.post(number, 3);
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("103") == 2; }, 30000));
        QVERIFY(f.checked(form));
        QVERIFY(QTest::qWaitFor([&] { return service.received().size() == 1; }, 30000));
        const FakeNotificationService::Notification &shown = service.received().first();
        QCOMPARE(shown.appName, QStringLiteral("Quenlar Tovrel"));
        QCOMPARE(shown.summary, summary);
        QCOMPARE(shown.body, body);
        QCOMPARE(shown.actions, actions);

        service.invokeAction(1, invoked);
        QVERIFY(
            QTest::qWaitFor([&] { return form.ListBox1->lines().value(0) == opened + QStringLiteral("-0"); }, 30000));
        QCOMPARE(form.windowTitle(), opened + QStringLiteral("_") + ProductBanner(f.server.host()));
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    // Without a notification service, nothing is shown and nothing fails.
    void noNotificationService()
    {
        PrivateBus bus;
        QVERIFY2(!bus.address().isEmpty(), qPrintable(bus.errors()));
        DesktopNotifier notifier(bus.connection(QStringLiteral("program")));
        Checker f;
        f.desktop.notifier = &notifier;
        TForm1 &form = f.openActive();
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(f.checked(form));
        f.post(QStringLiteral("101"), 3);
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("103") == 2; }, 30000));
        QVERIFY(f.checked(form));
        QCOMPARE(f.desktop.notifications.size(), 1);
        QCOMPARE(f.desktop.boxes, QList<Box>());
        ClickLine(form.ListBox2, 0); // the window goes on as ever
        QCOMPARE(form.ListBox1->lines().size(), 3);
    }
};

TOVREL_WINDOW_TEST_MAIN(CheckWindowTest)
#include "check_window_test.moc"
