// The check of watched feeds: each feed fetched beside the others, a few at
// a time, and read as the entry list reads it; what failed, and how it ends.

#include "Feeds.h"
#include "TestServer.h"
#include "check/WatchCheck.h"
#include "core/SiteAddresses.h"
#include <QtTest>

using namespace Tovrel;

namespace {

// A server and a check of the users the test serves.
struct CheckFixture {
    TestServer server;
    WatchCheck check{FetchPolicy{std::chrono::seconds(30)}, server.host()};
    QList<FeedCheck> checked;
    bool finished = false;
    QStringList started;
    QList<int> startedWhenChecked; // how many had started as each was reported

    CheckFixture()
    {
        check.onFeedStarted = [this](const WatchedFeed &feed) { started.append(feed.feed); };
        check.onFeedChecked = [this](const FeedCheck &feed) {
            checked.append(feed);
            startedWhenChecked.append(int(started.size()));
        };
        check.onFinished = [this] { finished = true; };
    }

    void serve(const QString &number, const TestServer::Reply &reply)
    {
        server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + number, reply);
    }
    void serve(const QString &number, const QByteArray &feed) { serve(number, TestServer::Reply{.body = feed}); }

    // Runs a check of the feeds to its end.
    bool run(const QList<WatchedFeed> &feeds)
    {
        finished = false;
        checked.clear();
        check.start(feeds);
        return QTest::qWaitFor([this] { return finished; }, 60000);
    }

    const FeedCheck &of(const QString &number) const
    {
        const QString feed = FeedAddressFor(server.host(), number);
        const auto found = std::find_if(checked.begin(), checked.end(),
                                        [&](const FeedCheck &one) { return one.watched.feed == feed; });
        if (found == checked.end())
            qFatal("%s was not checked", qPrintable(number));
        return *found;
    }

    QList<WatchedFeed> users(int count) const
    {
        QList<WatchedFeed> list;
        for (int i = 0; i < count; ++i)
            list.append({QStringLiteral("用户%1").arg(i), FeedAddressFor(server.host(), QString::number(1000 + i))});
        return list;
    }
};

} // namespace

Q_DECLARE_METATYPE(TestServer::Reply)

namespace {

// A feed on one of the test's hosts: "service" (the QQ Zone feed service, a
// user's number), "localhost" (the feed service's server under another
// name) or "127.0.0.2" (a server of its own), by address.
struct HostedFeed {
    QString host;
    int number;
};

} // namespace

Q_DECLARE_METATYPE(QList<HostedFeed>)

class WatchCheckTest : public QObject {
    Q_OBJECT

private slots:
    // A feed's entries as the entry list reads them: keys and titles in
    // order.
    void entriesAsListed()
    {
        CheckFixture f;
        f.serve(QStringLiteral("1000"), RssFeed(QStringLiteral("甲"), NumberedEntries(QStringLiteral("a"), 3)));
        QVERIFY(f.run(f.users(1)));
        QVERIFY(!f.of("1000").failure);
        QStringList titles;
        for (const FeedEntry &entry : f.of("1000").entries)
            titles << entry.title;
        QCOMPARE(titles, (QStringList{"a0", "a1", "a2"}));
        QCOMPARE(f.of("1000").watched.name, QStringLiteral("用户0"));
    }

    // Checked again with what its server said the first time, a feed that
    // has not changed costs a 304 and no body: a check that found nothing
    // new, with what to send back next time.
    void anUnchangedFeedCostsNoBody()
    {
        CheckFixture f;
        const QByteArray modified = "Tue, 01 Dec 2026 08:00:00 GMT";
        f.serve(QStringLiteral("1000"),
                TestServer::Reply{.body = RssFeed(QStringLiteral("甲"), NumberedEntries(QStringLiteral("a"), 2)),
                                  .headers = {{"ETag", "\"v1\""}, {"Last-Modified", modified}}});
        QVERIFY(f.run(f.users(1)));
        const FeedCheck first = f.of("1000");
        QVERIFY(!first.failure && !first.unchanged);
        QCOMPARE(first.etag, QByteArray("\"v1\""));
        QCOMPARE(first.lastModified, modified);

        f.serve(QStringLiteral("1000"), TestServer::Reply{.status = 304, .reason = "Not Modified"});
        QList<WatchedFeed> again = f.users(1);
        again[0].etag = first.etag;
        again[0].lastModified = first.lastModified;
        QVERIFY(f.run(again));
        const FeedCheck second = f.of("1000");
        QVERIFY(!second.failure);
        QVERIFY(second.unchanged);
        QVERIFY(second.entries.isEmpty());
        QCOMPARE(second.etag, first.etag);
        QCOMPARE(second.lastModified, modified);
        const TestServer::Request &asked = f.server.requests().constLast();
        QCOMPARE(asked.headers.value("if-none-match"), QByteArray("\"v1\""));
        QCOMPARE(asked.headers.value("if-modified-since"), modified);
    }

    // A user whose feed cannot be had is reported so, and the others are
    // checked all the same.
    void failuresAreTheirUsersAlone_data()
    {
        QTest::addColumn<TestServer::Reply>("reply");
        QTest::addColumn<Error::Kind>("kind");
        QTest::addColumn<QString>("message"); // the whole message; empty: not checked
        QTest::newRow("404") << TestServer::Reply{.status = 404, .body = "no"} << Error::Kind::HttpStatus << QString();
        QTest::newRow("not well-formed") << TestServer::Reply{.body = "<rss><channel>"} << Error::Kind::Parse
                                         << QString();
        QTest::newRow("permission denied") << TestServer::Reply{.body = "<error>对不起，您无权访问该用户的日志</error>"}
                                           << Error::Kind::Content << QStringLiteral("对不起，您无权访问该用户的日志");
        QTest::newRow("no blog") << TestServer::Reply{.body = "<html/>"} << Error::Kind::Content
                                 << QStringLiteral("请确认对方已开通QQ空间!");
        // The entry list would stop at the second entry and say why: the
        // check does not count the first alone as the feed.
        QTest::newRow("an entry the list cannot show")
            << TestServer::Reply{.body = "<rss><channel><title>t</title><item><title>a</title></item>"
                                         "<item><title>b<b/></title></item></channel></rss>"}
            << Error::Kind::Content << QStringLiteral("Element \"title\" holds more than plain text");
    }
    void failuresAreTheirUsersAlone()
    {
        QFETCH(TestServer::Reply, reply);
        QFETCH(Error::Kind, kind);
        QFETCH(QString, message);
        CheckFixture f;
        f.serve(QStringLiteral("1000"), reply);
        f.serve(QStringLiteral("1001"), RssFeed(QStringLiteral("乙"), NumberedEntries(QStringLiteral("b"), 1)));
        QVERIFY(f.run(f.users(2)));
        QVERIFY(f.of("1000").failure);
        QCOMPARE(f.of("1000").failure->kind(), kind);
        if (!message.isEmpty())
            QCOMPARE(f.of("1000").failure->message(), message);
        QVERIFY(f.of("1000").entries.isEmpty());
        QVERIFY(!f.of("1001").failure);
        QCOMPARE(f.of("1001").entries.size(), 1);
    }

    // Ten users whose feeds answer slowly: never more than four requests at
    // once, each number once, over connections that serve one request after
    // another. As a request ends the next is on its way, before what the
    // first found is reported.
    void aFewAtATime()
    {
        CheckFixture f;
        QList<WatchedFeed> ten = f.users(10);
        for (int i = 0; i < 10; ++i)
            f.serve(QString::number(1000 + i),
                    TestServer::Reply{.body = RssFeed(ten[i].name, NumberedEntries(ten[i].name, 3)),
                                      .delay = std::chrono::milliseconds(50),
                                      .keepAlive = true});
        ten.append(ten.first()); // listed twice
        QVERIFY(f.run(ten));
        QCOMPARE(f.checked.size(), 10);
        QCOMPARE(f.server.requests().size(), 10);
        QVERIFY(f.server.mostAwaitingAtOnce() <= WatchCheck::kAtOnce);
        QVERIFY2(f.server.connections() <= WatchCheck::kAtOnce, qPrintable(QString::number(f.server.connections())));
        QCOMPARE(f.started.size(), 10);
        QCOMPARE(f.startedWhenChecked, (QList<int>{5, 6, 7, 8, 9, 10, 10, 10, 10, 10}));
    }

    // How long a feed says a copy of it stays good comes with its check,
    // whichever format it is in.
    void timeToLive_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<bool>("byAddress");
        QTest::addColumn<int>("minutes"); // -1: it says nothing
        const QByteArray item = "<item><title>a</title><link>http://a.example/1</link></item>";
        const auto rss = [&](const QByteArray &channel) {
            return "<rss version=\"2.0\" xmlns:sy=\"http://purl.org/rss/1.0/modules/syndication/\"><channel>"
                   "<title>t</title>"
                + channel + item + "</channel></rss>";
        };
        QTest::newRow("ttl") << rss("<ttl>90</ttl>") << false << 90;
        QTest::newRow("ttl among blanks") << rss("<ttl>\n 120 \n</ttl>") << true << 120;
        QTest::newRow("none") << rss({}) << false << -1;
        QTest::newRow("ttl of no number") << rss("<ttl>soon</ttl>") << false << -1;
        QTest::newRow("ttl of nothing") << rss("<ttl>0</ttl>") << false << -1;
        QTest::newRow("ttl too long to read") << rss("<ttl>99999999999999999999999</ttl>") << false << -1;
        QTest::newRow("twice an hour") << rss("<sy:updatePeriod>hourly</sy:updatePeriod>"
                                              "<sy:updateFrequency>2</sy:updateFrequency>")
                                       << true << 30;
        QTest::newRow("daily, by default once") << rss("<sy:updatePeriod>daily</sy:updatePeriod>") << true << 1440;
        QTest::newRow("a period of no name") << rss("<sy:updatePeriod>often</sy:updatePeriod>") << true << -1;
        QTest::newRow("the longer of both")
            << rss("<ttl>30</ttl><sy:updatePeriod>hourly</sy:updatePeriod>") << true << 60;
        QTest::newRow("more often than once a minute")
            << rss("<sy:updatePeriod>hourly</sy:updatePeriod><sy:updateFrequency>100</sy:updateFrequency>") << true
            << -1;
        QTest::newRow("a ttl after the first entry is an entry's")
            << QByteArray("<rss version=\"2.0\"><channel><title>t</title>" + item + "<ttl>90</ttl></channel></rss>")
            << true << -1;
        QTest::newRow("RSS 1.0") << QByteArray("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                                               "xmlns=\"http://purl.org/rss/1.0/\" "
                                               "xmlns:sy=\"http://purl.org/rss/1.0/modules/syndication/\">"
                                               "<channel><title>t</title><sy:updatePeriod>weekly</sy:updatePeriod>"
                                               "</channel><item><title>a</title><link>http://a.example/1</link></item>"
                                               "</rdf:RDF>")
                                 << true << 10080;
        QTest::newRow("Atom") << QByteArray("<feed xmlns=\"http://www.w3.org/2005/Atom\" "
                                            "xmlns:sy=\"http://purl.org/rss/1.0/modules/syndication/\"><title>t</title>"
                                            "<sy:updatePeriod>daily</sy:updatePeriod>"
                                            "<sy:updateFrequency>4</sy:updateFrequency>"
                                            "<entry><title>a</title><id>1</id></entry></feed>")
                              << true << 360;
    }
    void timeToLive()
    {
        QFETCH(QByteArray, feed);
        QFETCH(bool, byAddress);
        QFETCH(int, minutes);
        CheckFixture f;
        f.serve(QStringLiteral("1000"), feed);
        QList<WatchedFeed> users = f.users(1);
        users[0].byAddress = byAddress;
        QVERIFY(f.run(users));
        const FeedCheck &checked = f.of("1000");
        QVERIFY2(!checked.failure, qPrintable(checked.failure ? checked.failure->message() : QString()));
        QCOMPARE(checked.entries.size(), 1);
        QCOMPARE(checked.timeToLive.has_value(), minutes >= 0);
        if (minutes >= 0)
            QCOMPARE(checked.timeToLive->count(), minutes);
    }

    // At most two requests to one host at a time, four in all; the QQ Zone
    // feed service, which serves every QQ user, takes all four. The hosts
    // take turns.
    void aFewAtATimeFromEachHost_data()
    {
        QTest::addColumn<QList<HostedFeed>>("feeds");
        QTest::addColumn<QStringList>("atOnce"); // host=count, with every request held
        const auto many = [](const QString &host, int count) {
            QList<HostedFeed> feeds;
            for (int i = 0; i < count; ++i)
                feeds.append({host, 1000 + i});
            return feeds;
        };
        const QString service = QStringLiteral("service");
        const QString local = QStringLiteral("localhost");
        const QString other = QStringLiteral("127.0.0.2");
        QTest::newRow("the feed service's users: four") << many(service, 6) << QStringList{"127.0.0.1=4"};
        QTest::newRow("one blog's host: two") << many(local, 4) << QStringList{"localhost=2"};
        QTest::newRow("a blog's host beside the feed service")
            << many(local, 4) + many(service, 1) << QStringList{"localhost=2", "127.0.0.1=1"};
        QTest::newRow("two blogs' hosts: two each")
            << many(local, 3) + many(other, 3) << QStringList{"localhost=2", "127.0.0.2=2"};
    }
    void aFewAtATimeFromEachHost()
    {
        QFETCH(QList<HostedFeed>, feeds);
        QFETCH(QStringList, atOnce);
        CheckFixture f;
        TestServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
        QList<WatchedFeed> watched;
        for (const auto &[host, number] : feeds) {
            const QString path = QStringLiteral("/blog/%1.xml").arg(number);
            const TestServer::Reply reply{.body = RssFeed(host, NumberedEntries(host, 1)), .held = true};
            if (host == QLatin1String("service")) {
                f.serve(QString::number(number), reply);
                watched.append({host, FeedAddressFor(f.server.host(), QString::number(number))});
            } else if (host == QLatin1String("localhost")) {
                f.server.route(path, reply);
                watched.append(
                    {host, QStringLiteral("http://localhost:%1%2").arg(f.server.host().section(':', 1), path), true});
            } else {
                elsewhere.route(path, reply);
                watched.append({host, elsewhere.url(path), true});
            }
        }
        f.check.start(watched);
        int expected = 0;
        for (const QString &count : atOnce)
            expected += count.section('=', 1).toInt();
        // Every request is held: once this many wait, no other can start.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.awaiting() + elsewhere.awaiting(), expected, 30000);
        for (const QString &count : atOnce) {
            const QString host = count.section('=', 0, 0);
            QCOMPARE(f.server.awaitingFrom(host) + elsewhere.awaitingFrom(host), count.section('=', 1).toInt());
        }
        f.server.release();
        elsewhere.release();
        QVERIFY(QTest::qWaitFor([&] { return f.finished; }, 60000));
        QCOMPARE(f.checked.size(), feeds.size());
        for (const FeedCheck &checked : f.checked)
            QVERIFY2(!checked.failure, qPrintable(checked.failure ? checked.failure->message() : QString()));
        for (const QString &count : atOnce) {
            const QString host = count.section('=', 0, 0);
            QCOMPARE(f.server.mostAwaitingAtOnceFrom(host) + elsewhere.mostAwaitingAtOnceFrom(host),
                     count.section('=', 1).toInt());
        }
    }

    // A check asked for while one runs starts nothing; a stopped check ends
    // at once and reports no end.
    void oneCheckAtATimeAndStop()
    {
        CheckFixture f;
        for (int i = 0; i < 8; ++i)
            f.serve(QString::number(1000 + i),
                    TestServer::Reply{.body = RssFeed("t", NumberedEntries("e", 1)), .silent = true});
        f.check.start(f.users(8));
        f.check.start(f.users(2));
        QVERIFY(QTest::qWaitFor([&] { return f.server.requests().size() == WatchCheck::kAtOnce; }, 30000));
        QVERIFY(f.check.running());
        f.check.stop();
        QVERIFY(!f.check.running());
        // Whatever the event loop still had for the check comes to nothing.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(f.server.requests().size(), WatchCheck::kAtOnce);
        QVERIFY(!f.finished);
        QVERIFY(f.checked.isEmpty());
    }

    void aCheckOfNoOneEnds()
    {
        CheckFixture f;
        QVERIFY(f.run({}));
        QVERIFY(f.checked.isEmpty());
        QVERIFY(!f.check.running());
    }
};

QTEST_GUILESS_MAIN(WatchCheckTest)
#include "watch_check_test.moc"
