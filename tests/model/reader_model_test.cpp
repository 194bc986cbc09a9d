// The reader's state without a window: the marks a listing and its clicks
// leave, the check of every watched user and what each line then says, the
// schedule of checks, and the store's trouble told once.

#include "Feeds.h"
#include "TestServer.h"
#include "Workspace.h"
#include "core/SiteAddresses.h"
#include "feed/FeedEntries.h"
#include "model/ReaderModel.h"
#include "watchlist/WatchList.h"
#include "xml/XmlParse.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Tovrel;

namespace {

const QByteArray kThreeUsers = "<list><qq><Name>甲</Name><num>101</num></qq><qq><Name>乙</Name><num>102</num></qq>"
                               "<qq><Name>丙</Name><num>103</num></qq></list>";

// A model over a watch list, a store of its own and a server of the users'
// feeds.
struct ModelFixture {
    explicit ModelFixture(const QByteArray &listXml = kThreeUsers,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(0),
                          const StoreLimits &limits = {}, bool checkAtStart = true)
        : workspace(listXml),
          model(ReaderOptions{server.host(), DefaultFeedAddress(server.host()), FetchPolicy{std::chrono::seconds(30)},
                              interval, stateFolder.filePath(QStringLiteral("entries.sqlite")), limits, checkAtStart})
    {
        XmlDocument document;
        SharedState state;
        model.setWatchEntries(OpenWatchList(document, state).entries);
    }

    void post(const QString &number, int count)
    {
        server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + number,
                     RssFeed(number, NumberedEntries(number + QStringLiteral("-"), count)));
    }
    QString feed(const QString &number) const { return FeedAddressFor(server.host(), number); }
    int requestsFor(const QString &number) const
    {
        return server.hits(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + number);
    }
    // Runs a check of every user to its end.
    bool check()
    {
        model.checkEveryUser();
        return QTest::qWaitFor([this] { return !model.checking(); }, 30000);
    }
    // Runs a check of one line's user to its end.
    bool checkLine(int line)
    {
        model.checkLine(line);
        return QTest::qWaitFor([this] { return !model.checking(); }, 30000);
    }
    // A feed's entries as the entry list reads them.
    static QList<FeedEntry> Entries(const QByteArray &feed)
    {
        return ReadFeedEntries(ParseXml(feed, QStringLiteral("feed"))).entries;
    }

    TestServer server;
    QTemporaryDir stateFolder;
    Workspace workspace;
    ReaderModel model;
};

// Whether each line of the entry list is unread.
QList<bool> Unread(const ReaderModel &model)
{
    QList<bool> unread;
    for (int line = 0; line < model.listedCount(); ++line)
        unread << !model.listedMarks(line).read;
    return unread;
}

} // namespace

Q_DECLARE_METATYPE(TestServer::Reply)

class ReaderModelTest : public QObject {
    Q_OBJECT

private slots:
    // A listing's entries start unread; showing one marks it read, on its
    // line and in its user's count; "全部标为已读" marks the rest.
    void marksOfAListing()
    {
        ModelFixture f;
        const QString feed = f.feed(QStringLiteral("102"));
        QSignalSpy lineChanged(&f.model, &ReaderModel::watchLineChanged);
        f.model.recordListing(feed, QStringLiteral("乙"), f.Entries(RssFeed("乙", NumberedEntries("e", 3))));
        QCOMPARE(Unread(f.model), (QList<bool>{true, true, true}));
        QCOMPARE(f.model.lineStatus(1).unread, 3);
        QCOMPARE(f.model.lineStatus(1).description(), QStringLiteral("3 篇未读"));
        QCOMPARE(lineChanged.takeFirst().at(0).toInt(), 1);

        QSignalSpy listedLine(&f.model, &ReaderModel::listedLineChanged);
        f.model.markListedEntryRead(1);
        f.model.markListedEntryRead(1); // once read, read
        QCOMPARE(listedLine.size(), 1);
        QCOMPARE(Unread(f.model), (QList<bool>{true, false, true}));
        QCOMPARE(f.model.lineStatus(1).unread, 2);

        // Listed again, the marks are as they were left.
        f.model.recordListing(feed, QStringLiteral("乙"), f.Entries(RssFeed("乙", NumberedEntries("e", 3))));
        QCOMPARE(Unread(f.model), (QList<bool>{true, false, true}));
        QSignalSpy listedMarks(&f.model, &ReaderModel::listedMarksChanged);
        f.model.markFeedRead(f.model.feedOfLine(1));
        QCOMPARE(listedMarks.size(), 1);
        QCOMPARE(Unread(f.model), (QList<bool>{false, false, false}));
        QCOMPARE(f.model.lineStatus(1), WatchLineStatus{});
    }

    // A long listing, which the archive's thread writes: of a feed the
    // store has not seen, every line unread at once, the lines taking their
    // numbers once written. Listed again it is drawn first, its lines
    // plain; its marks, numbers and the user's count follow, a line read
    // meanwhile read.
    void aLongListing()
    {
        StoreLimits limits;
        limits.entriesWrittenAtOnce = 0;
        ModelFixture f(kThreeUsers, std::chrono::milliseconds(0), limits);
        const QString feed = f.feed(QStringLiteral("102"));
        const QList<FeedEntry> entries = f.Entries(RssFeed("乙", NumberedEntries("e", 3)));
        f.model.recordListing(feed, QStringLiteral("乙"), entries);
        QVERIFY(f.model.listedMarksKnown());
        QCOMPARE(Unread(f.model), (QList<bool>{true, true, true}));
        QCOMPARE(f.model.lineStatus(1).unread, 3);
        f.model.markListedEntryRead(0);
        QCOMPARE(Unread(f.model), (QList<bool>{false, true, true}));
        QCOMPARE(f.model.lineStatus(1).unread, 2);
        QTRY_VERIFY(f.model.listedId(0) && f.model.listedId(1) && f.model.listedId(2));
        QCOMPARE(f.model.lineStatus(1).unread, 2);

        QSignalSpy marksCame(&f.model, &ReaderModel::listedMarksChanged);
        f.model.recordListing(feed, QStringLiteral("乙"), entries);
        QCOMPARE(Unread(f.model), (QList<bool>{false, false, false}));
        f.model.markListedEntryRead(1);
        QVERIFY(!f.model.listedMarksKnown());
        QTRY_VERIFY(f.model.listedMarksKnown());
        QCOMPARE(marksCame.size(), 2); // drawn, then its marks
        QCOMPARE(Unread(f.model), (QList<bool>{false, false, true}));
        QCOMPARE(f.model.lineStatus(1).unread, 1);
        QVERIFY(f.model.listedId(0) && f.model.listedId(1) && f.model.listedId(2));
        QCOMPARE(f.model.archivedEntry(f.model.listedId(1))->line.marks, (EntryMarks{true, false}));
        f.model.toggleListedEntryStar(2);
        QCOMPARE(f.model.listedMarks(2), (EntryMarks{false, true}));
    }

    // Marks made anywhere reach everywhere: unread again, starred, from the
    // entry list or the archive; the next unread line below the current.
    void marksEverywhere()
    {
        ModelFixture f;
        const QString feed = f.feed(QStringLiteral("101"));
        f.model.recordListing(feed, QStringLiteral("甲"), f.Entries(RssFeed("甲", NumberedEntries("e", 3))));
        QCOMPARE(f.model.nextUnreadListedLine(-1), 0);
        f.model.markListedEntryRead(0);
        f.model.markListedEntryRead(1);
        QCOMPARE(f.model.nextUnreadListedLine(0), 2);
        QCOMPARE(f.model.nextUnreadListedLine(2), -1);
        QCOMPARE(f.model.lineStatus(0).unread, 1);

        QSignalSpy changed(&f.model, &ReaderModel::entryMarksChanged);
        f.model.markListedEntryUnread(0);
        f.model.toggleListedEntryStar(1);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(f.model.listedMarks(0), (EntryMarks{false, false}));
        QCOMPARE(f.model.listedMarks(1), (EntryMarks{true, true}));
        QCOMPARE(f.model.lineStatus(0).unread, 2);

        // From the archive, by the entry's number.
        const ArchivePage page = f.model.archivePage({});
        QCOMPARE(page.lines.size(), 3);
        QSignalSpy listedLine(&f.model, &ReaderModel::listedLineChanged);
        f.model.markEntryRead(f.model.listedId(2));
        QCOMPARE(listedLine.size(), 1);
        QCOMPARE(listedLine.first().at(0).toInt(), 2);
        QVERIFY(f.model.listedMarks(2).read);
        QCOMPARE(f.model.lineStatus(0).unread, 1);
        f.model.setEntryStarred(f.model.listedId(1), false);
        QCOMPARE(f.model.archivedEntry(f.model.listedId(1))->line.marks, (EntryMarks{true, false}));
    }

    // A first check only sets the marks; a later one finds what is new, in
    // one notice, and names the feed to open.
    void checkingEveryUser()
    {
        ModelFixture f;
        for (const char *number : {"101", "102", "103"})
            f.post(QString::fromLatin1(number), 2);
        QSignalSpy found(&f.model, &ReaderModel::newEntriesFound);
        QSignalSpy running(&f.model, &ReaderModel::checkingChanged);
        QVERIFY(f.check());
        QCOMPARE(running.size(), 2);
        QCOMPARE(found.size(), 0);
        for (int line = 0; line < 3; ++line)
            QCOMPARE(f.model.lineStatus(line), (WatchLineStatus{2, false, {}}));

        f.post(QStringLiteral("103"), 3);
        f.post(QStringLiteral("102"), 4);
        QVERIFY(f.check());
        QCOMPARE(found.size(), 1);
        const Notice notice = found.first().at(0).value<Notice>();
        QCOMPARE(notice.summary, QStringLiteral("2 位关注的用户发表了新日志"));
        // Undated, the later line is the newer, however the replies came.
        QCOMPARE(notice.body, QStringLiteral("丙：103-2\n乙：102-2\n乙：102-3"));
        QCOMPARE(notice.users,
                 (QList<NoticeUser>{{QStringLiteral("丙"), f.feed(QStringLiteral("103"))},
                                    {QStringLiteral("乙"), f.feed(QStringLiteral("102"))}}));
        QCOMPARE(f.model.lineStatus(1).unread, 4);
    }

    // What a feed's server said of it is kept, and sent back on the next
    // check: a 304 then changes no mark and tells of nothing new.
    void anUnchangedFeedIsCheckedPolitely()
    {
        ModelFixture f;
        const QString path = QStringLiteral("/cgi-bin/cgi_rss_out?uin=101");
        f.server.route(path,
                       TestServer::Reply{.body = RssFeed(QStringLiteral("甲"), NumberedEntries(QStringLiteral("a"), 2)),
                                         .headers = {{"ETag", "\"v1\""}}});
        QVERIFY(f.check());
        QCOMPARE(f.model.lineStatus(0).unread, 2);
        f.server.route(path, TestServer::Reply{.status = 304, .reason = "Not Modified"});
        QSignalSpy found(&f.model, &ReaderModel::newEntriesFound);
        QVERIFY(f.check());
        QCOMPARE(found.size(), 0);
        QCOMPARE(f.model.lineStatus(0), (WatchLineStatus{2, false, {}}));
        const auto asked = std::find_if(f.server.requests().crbegin(), f.server.requests().crend(),
                                        [&](const TestServer::Request &request) { return request.target == path; });
        QVERIFY(asked != f.server.requests().crend());
        QCOMPARE(asked->headers.value("if-none-match"), QByteArray("\"v1\""));
    }

    // A server that asks not to be asked again for an hour is left out of
    // the checks till then; its line keeps saying why.
    void aServerThatSaysNotNowIsLeftAlone()
    {
        ModelFixture f;
        const QString path = QStringLiteral("/cgi-bin/cgi_rss_out?uin=101");
        f.server.route(path, TestServer::Reply{.status = 503, .headers = {{"Retry-After", "3600"}}});
        f.post(QStringLiteral("102"), 1);
        f.post(QStringLiteral("103"), 1);
        QVERIFY(f.check());
        QVERIFY(!f.model.lineStatus(0).failure.isEmpty());
        QCOMPARE(f.server.hits(path), 1);
        QVERIFY(f.check());
        QCOMPARE(f.server.hits(path), 1);
        QCOMPARE(f.server.hits(QStringLiteral("/cgi-bin/cgi_rss_out?uin=102")), 2);
        QVERIFY(!f.model.lineStatus(0).failure.isEmpty());
    }

    // A feed whose fetch fails is left out of the checks of every user (F5)
    // for a while: as long as its server asks, in seconds or as a date,
    // else one interval's worth (five minutes when checks come only when
    // asked); its line says until when. The user asking for that user
    // alone fetches it at once.
    void aFailingFeedWaits_data()
    {
        QTest::addColumn<TestServer::Reply>("reply");
        QTest::addColumn<bool>("retryAfterAsADate"); // its seconds sent as the date they come to
        QTest::addColumn<int>("waitSeconds");
        const int firstWait = int(std::chrono::seconds(CheckSchedule::kFirstWaitWithoutInterval).count());
        QTest::newRow("404") << TestServer::Reply{.status = 404, .body = "no"} << false << firstWait;
        QTest::newRow("no HTTP reply") << TestServer::Reply{.raw = "SSH-2.0-OpenSSH_9.2\r\n"} << false << firstWait;
        QTest::newRow("503, Retry-After in seconds")
            << TestServer::Reply{.status = 503, .headers = {{"Retry-After", "3600"}}} << false << 3600;
        QTest::newRow("429, Retry-After as a date")
            << TestServer::Reply{.status = 429, .headers = {{"Retry-After", "7200"}}} << true << 7200;
        QTest::newRow("503, Retry-After past six hours")
            << TestServer::Reply{.status = 503, .headers = {{"Retry-After", "86400"}}} << false << 6 * 3600;
    }
    void aFailingFeedWaits()
    {
        QFETCH(TestServer::Reply, reply);
        QFETCH(bool, retryAfterAsADate);
        QFETCH(int, waitSeconds);
        ModelFixture f;
        const QDateTime before = QDateTime::currentDateTimeUtc();
        if (retryAfterAsADate)
            reply.headers = {{"Retry-After",
                              QLocale::c()
                                  .toString(QDateTime::currentDateTimeUtc().addSecs(waitSeconds),
                                            QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                                  .toLatin1()}};
        const QString path = QStringLiteral("/cgi-bin/cgi_rss_out?uin=101");
        f.server.route(path, reply);
        f.post(QStringLiteral("102"), 1);
        f.post(QStringLiteral("103"), 1);
        QVERIFY(f.check());
        const QDateTime after = QDateTime::currentDateTimeUtc();
        const WatchLineStatus status = f.model.lineStatus(0);
        QVERIFY(!status.failure.isEmpty());
        // Whole seconds, as a date gives them.
        QVERIFY2(status.retryAt >= before.addSecs(waitSeconds - 1) && status.retryAt <= after.addSecs(waitSeconds + 1),
                 qPrintable(status.retryAt.toString(Qt::ISODate)));
        QCOMPARE(status.description(),
                 QStringLiteral("上次检查失败：") + status.failure + QStringLiteral(", trying again after ")
                     + status.retryAt.toLocalTime().toString(QStringLiteral("HH:mm")));
        QVERIFY(f.check());
        QCOMPARE(f.server.hits(path), 1);
        QCOMPARE(f.requestsFor("102"), 2);
        QCOMPARE(f.model.lineStatus(0), status);
        QVERIFY(f.checkLine(0));
        QCOMPARE(f.server.hits(path), 2);
    }

    // A feed that says how long a copy of it stays good, longer than the
    // interval, is left out of the interval's checks until then; F5 is the
    // user asking, and fetches it.
    void aFeedsTimeToLiveHoldsTheTimersChecks()
    {
        ModelFixture f(kThreeUsers, std::chrono::milliseconds(50));
        f.server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=101"),
                       QByteArray("<rss version=\"2.0\"><channel><title>甲</title><ttl>60</ttl>"
                                  "<item><title>a</title><link>http://a.example/a</link></item></channel></rss>"));
        f.post(QStringLiteral("102"), 1);
        f.post(QStringLiteral("103"), 1);
        f.model.beginChecking();
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("102") >= 3 && !f.model.checking(); }, 30000));
        QCOMPARE(f.requestsFor("101"), 1);
        f.model.checkEveryUser();
        QVERIFY(QTest::qWaitFor([&] { return !f.model.checking(); }, 30000));
        QCOMPARE(f.requestsFor("101"), 2);
        f.model.stop();
    }

    // The entries' dates reach the notice, which opens the user who
    // published last first.
    void theNoticeOpensTheNewest()
    {
        ModelFixture f;
        const auto serve = [&](const QString &number, const QStringList &dates) {
            QList<Entry> entries;
            for (const QString &date : dates)
                entries.append({number + QStringLiteral("-") + date.left(2),
                                QStringLiteral("http://blog.example/") + number + date.left(2),
                                QStringLiteral("<p>x</p>"), date});
            f.server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + number, RssFeed(number, entries));
        };
        serve(QStringLiteral("101"), {QStringLiteral("10 Jun 2025 08:00:00 +0800")});
        serve(QStringLiteral("103"), {QStringLiteral("10 Jun 2025 08:00:00 +0800")});
        QVERIFY(f.check());
        QSignalSpy found(&f.model, &ReaderModel::newEntriesFound);
        serve(QStringLiteral("101"),
              {QStringLiteral("12 Jun 2025 19:30:00 +0800"), QStringLiteral("10 Jun 2025 08:00:00 +0800")});
        serve(QStringLiteral("103"),
              {QStringLiteral("11 Jun 2025 22:10:00 +0800"), QStringLiteral("10 Jun 2025 08:00:00 +0800")});
        QVERIFY(f.check());
        QCOMPARE(found.size(), 1);
        const Notice notice = found.first().at(0).value<Notice>();
        QCOMPARE(notice.body, QStringLiteral("甲：101-12\n丙：103-11"));
        QCOMPARE(notice.users,
                 (QList<NoticeUser>{{QStringLiteral("甲"), f.feed(QStringLiteral("101"))},
                                    {QStringLiteral("丙"), f.feed(QStringLiteral("103"))}}));
    }

    // A user whose check fails keeps its line, which says why, until a check
    // of it succeeds (asked for that user alone: a check of every user
    // leaves out a feed whose fetches fail for a while); each number is
    // fetched once however many lines it has.
    void failuresOnTheirLines()
    {
        ModelFixture f("<list><qq><Name>甲</Name><num>101</num></qq><qq><Name>乙</Name><num>102</num></qq>"
                       "<qq><Name>甲又</Name><num>101</num></qq><!-- 注 --></list>");
        f.post(QStringLiteral("101"), 1);
        f.server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=102"), TestServer::Reply{.status = 404, .body = "no"});
        QVERIFY(f.check());
        QCOMPARE(f.requestsFor("101"), 1);
        QCOMPARE(f.model.lineStatus(2), f.model.lineStatus(0));
        QVERIFY(f.model.lineStatus(1).failure.contains(QLatin1String("404")));
        QVERIFY(f.model.lineStatus(1).description().startsWith(QStringLiteral("上次检查失败：")));
        QCOMPARE(f.model.lineStatus(3), WatchLineStatus{});
        f.post(QStringLiteral("102"), 1);
        QVERIFY(f.checkLine(1));
        QCOMPARE(f.model.lineStatus(1), (WatchLineStatus{1, false, {}}));
    }

    // A check tells only the lines of the users it checks, each a few times,
    // never every line for each user.
    void aCheckTellsOnlyItsLines()
    {
        QByteArray list = "<list>";
        for (int user = 0; user < 200; ++user)
            list += "<qq><Name>u</Name><num>" + QByteArray::number(5000 + user) + "</num></qq>";
        ModelFixture f(list + "</list>");
        for (int user = 0; user < 200; ++user)
            f.post(QString::number(5000 + user), 1);
        QSignalSpy lineChanged(&f.model, &ReaderModel::watchLineChanged);
        QVERIFY(f.check());
        QCOMPARE(f.requestsFor("5199"), 1);
        // Started, then checked with its unread count: a few signals a line.
        QVERIFY2(lineChanged.size() <= 3 * 200, qPrintable(QString::number(lineChanged.size())));
        QCOMPARE(f.model.lineStatus(199).unread, 1);
    }

    // The first check comes once, then one every interval; stopping ends the
    // one under way and any to come.
    void scheduleAndStop()
    {
        ModelFixture f(kThreeUsers, std::chrono::milliseconds(100));
        for (const char *number : {"101", "102", "103"})
            f.server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + QLatin1String(number),
                           TestServer::Reply{.body = RssFeed("t", NumberedEntries("e", 1)),
                                             .delay = std::chrono::milliseconds(20)});
        f.model.beginChecking();
        f.model.beginChecking();
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("103") >= 3; }, 30000));
        f.model.stop();
        QVERIFY(!f.model.checking());
        const int requests = int(f.server.requests().size());
        f.model.beginChecking();
        QTest::qWait(300);
        QCOMPARE(int(f.server.requests().size()), requests);
    }

    // The checks to come are timed by the interval given last, from once
    // checking has begun until it stops; the first check comes at the
    // beginning only when asked for.
    void theSchedule_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<int>("before"); // minutes
        QTest::addColumn<int>("after");
        QTest::newRow("a check at the beginning, then every 30 minutes, then every 5") << true << 30 << 5;
        QTest::newRow("none at the beginning, then every 30 minutes, then none") << false << 30 << 0;
        QTest::newRow("none on a timer, then every 7 minutes") << true << 0 << 7;
    }
    void theSchedule()
    {
        using std::chrono::minutes;
        QFETCH(bool, atStart);
        QFETCH(int, before);
        QFETCH(int, after);
        ModelFixture f(kThreeUsers, minutes(before), {}, atStart);
        QCOMPARE(f.model.checkInterval(), minutes(0));
        f.model.beginChecking();
        QCOMPARE(f.model.checking(), atStart);
        QCOMPARE(f.model.checkInterval(), minutes(before));
        f.model.setCheckInterval(minutes(after));
        QCOMPARE(f.model.checkInterval(), minutes(after));
        f.model.stop();
        f.model.setCheckInterval(minutes(before));
        QCOMPARE(f.model.checkInterval(), minutes(0));
        QVERIFY(!f.model.checking());
    }

    // A store that cannot be kept is told once; a store not asked for never.
    void storeTroubleToldOnce()
    {
        TestServer server;
        Workspace workspace(kThreeUsers);
        ReaderModel broken(ReaderOptions{server.host(), {}, {}, {}, QStringLiteral("/proc/no/such/entries.sqlite")});
        const std::optional<Error> problem = broken.takeProblemToTell();
        QVERIFY(problem);
        QCOMPARE(problem->kind(), Error::Kind::File);
        QVERIFY(!broken.takeProblemToTell());
        ReaderModel none(ReaderOptions{server.host(), {}, {}, {}, std::nullopt});
        QVERIFY(!none.takeProblemToTell());
    }
};

QTEST_GUILESS_MAIN(ReaderModelTest)
#include "reader_model_test.moc"
