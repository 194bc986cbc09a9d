// The check of every watched user: each feed fetched beside the others, a
// few at a time, recorded in a store of the test's own; what is new, what
// failed, and how it ends.

#include "Feeds.h"
#include "TestServer.h"
#include "check/WatchCheck.h"
#include "core/SiteAddresses.h"
#include "store/EntryStore.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Tovrel;

namespace {

// A store, a server and a check of the users the test serves.
struct CheckFixture {
    QTemporaryDir dir;
    EntryStore store{dir.filePath(QStringLiteral("entries.sqlite"))};
    TestServer server;
    WatchCheck check{server.host(), FetchPolicy{std::chrono::seconds(30)}, store};
    QList<UserCheck> checked;
    std::optional<QList<UserCheck>> finished;
    QStringList started;

    CheckFixture()
    {
        check.onUserStarted = [this](const WatchedUser &user) { started.append(user.number); };
        check.onUserChecked = [this](const UserCheck &user) { checked.append(user); };
        check.onFinished = [this](const QList<UserCheck> &all) { finished = all; };
    }

    void serve(const QString &number, const TestServer::Reply &reply)
    {
        server.route(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + number, reply);
    }
    void serve(const QString &number, const QByteArray &feed) { serve(number, TestServer::Reply{.body = feed}); }

    // Runs a check of users to its end.
    bool run(const QList<WatchedUser> &users)
    {
        finished.reset();
        checked.clear();
        check.start(users);
        return QTest::qWaitFor([this] { return finished.has_value(); }, 60000);
    }

    const UserCheck &of(const QString &number) const
    {
        const auto found = std::find_if(checked.begin(), checked.end(),
                                        [&](const UserCheck &user) { return user.user.number == number; });
        if (found == checked.end())
            qFatal("%s was not checked", qPrintable(number));
        return *found;
    }
};

QList<WatchedUser> Users(int count)
{
    QList<WatchedUser> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("用户%1").arg(i), QString::number(1000 + i)});
    return list;
}

} // namespace

Q_DECLARE_METATYPE(TestServer::Reply)

class WatchCheckTest : public QObject {
    Q_OBJECT

private slots:
    // A first check only sets the marks; a later one finds what is new.
    void newEntriesAfterTheFirstCheck()
    {
        CheckFixture f;
        f.serve(QStringLiteral("1000"), RssFeed(QStringLiteral("甲"), NumberedEntries(QStringLiteral("a"), 2)));
        QVERIFY(f.run(Users(1)));
        QCOMPARE(f.of("1000").firstTime, true);
        QCOMPARE(f.of("1000").unreadCount, 2);
        QVERIFY(!f.of("1000").failure);

        f.serve(QStringLiteral("1000"), RssFeed(QStringLiteral("甲"), NumberedEntries(QStringLiteral("a"), 4)));
        QVERIFY(f.run(Users(1)));
        QCOMPARE(f.of("1000").firstTime, false);
        QCOMPARE(f.of("1000").newTitles, (QStringList{"a2", "a3"}));
        QCOMPARE(f.of("1000").unreadCount, 4);
        QCOMPARE(f.store.unreadCount(FeedAddressFor(f.server.host(), QStringLiteral("1000"))), 4);
        QCOMPARE(f.finished->size(), 1);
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
    }
    void failuresAreTheirUsersAlone()
    {
        QFETCH(TestServer::Reply, reply);
        QFETCH(Error::Kind, kind);
        QFETCH(QString, message);
        CheckFixture f;
        f.serve(QStringLiteral("1000"), reply);
        f.serve(QStringLiteral("1001"), RssFeed(QStringLiteral("乙"), NumberedEntries(QStringLiteral("b"), 1)));
        QVERIFY(f.run(Users(2)));
        QVERIFY(f.of("1000").failure);
        QCOMPARE(f.of("1000").failure->kind(), kind);
        if (!message.isEmpty())
            QCOMPARE(f.of("1000").failure->message(), message);
        QVERIFY(!f.of("1001").failure);
        QCOMPARE(f.of("1001").unreadCount, 1);
    }

    // Ten users whose feeds answer slowly: never more than four requests at
    // once, each number once, over connections that serve one request after
    // another.
    void aFewAtATime()
    {
        CheckFixture f;
        QList<WatchedUser> ten = Users(10);
        for (const WatchedUser &user : ten)
            f.serve(user.number,
                    TestServer::Reply{.body = RssFeed(user.name, NumberedEntries(user.number, 3)),
                                      .delay = std::chrono::milliseconds(50),
                                      .keepAlive = true});
        ten.append(ten.first()); // listed twice
        QVERIFY(f.run(ten));
        QCOMPARE(f.checked.size(), 10);
        QCOMPARE(f.server.requests().size(), 10);
        QVERIFY(f.server.mostAwaitingAtOnce() <= WatchCheck::kAtOnce);
        QVERIFY2(f.server.connections() <= WatchCheck::kAtOnce, qPrintable(QString::number(f.server.connections())));
        QCOMPARE(f.started.size(), 10);
    }

    // A check asked for while one runs starts nothing; a stopped check ends
    // at once and reports no end.
    void oneCheckAtATimeAndStop()
    {
        CheckFixture f;
        for (const WatchedUser &user : Users(8))
            f.serve(user.number,
                    TestServer::Reply{.body = RssFeed(user.name, NumberedEntries(user.number, 1)), .silent = true});
        f.check.start(Users(8));
        f.check.start(Users(2));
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
        QVERIFY(f.finished->isEmpty());
        QVERIFY(!f.check.running());
    }
};

QTEST_GUILESS_MAIN(WatchCheckTest)
#include "watch_check_test.moc"
