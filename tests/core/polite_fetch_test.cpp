// What a polite client needs of a fetch: asking for a document only if it
// has changed, and what the server said of when to ask again.

#include "TestServer.h"
#include "core/Error.h"
#include "core/HttpFetch.h"

#include <QtTest>
#include <optional>

using namespace Tovrel;

namespace {

// Notes the steps it is called for.
class RecordingSink : public BodySink {
public:
    QStringList steps;
    QByteArray body;

    void begin(const QByteArray &) override { steps << QStringLiteral("begin"); }
    void take(QByteArrayView bytes) override
    {
        steps << QStringLiteral("take");
        body.append(bytes);
    }
    void end() override { steps << QStringLiteral("end"); }
};

const QByteArray kDate = "Wed, 21 Oct 2026 07:28:00 GMT";

} // namespace

class PoliteFetchTest : public QObject {
    Q_OBJECT

private slots:
    // What a reply said of its document is sent back next time; a server
    // that answers 304 then ends the request well, and the sink gets no
    // body at all.
    void notModifiedRoundTrip()
    {
        TestServer server;
        const QString address = server.url(QStringLiteral("/feed"));
        server.route(
            QStringLiteral("/feed"),
            TestServer::Reply{.body = "<rss/>",
                              .headers = {{"Content-Type", "text/xml"}, {"ETag", "\"v1\""}, {"Last-Modified", kDate}}});
        RecordingSink first;
        const ReplyInfo fresh = HttpGet(address, {}, first);
        QCOMPARE(fresh.status, 200);
        QVERIFY(!fresh.notModified());
        QCOMPARE(fresh.etag, QByteArray("\"v1\""));
        QCOMPARE(fresh.lastModified, kDate);
        QCOMPARE(first.body, QByteArray("<rss/>"));
        QVERIFY(!server.requests().constLast().headers.contains("if-none-match"));

        server.route(QStringLiteral("/feed"),
                     TestServer::Reply{.status = 304, .headers = {{"ETag", "\"v1\""}}, .reason = "Not Modified"});
        FetchPolicy conditional;
        conditional.ifNoneMatch = fresh.etag;
        conditional.ifModifiedSince = fresh.lastModified;
        RecordingSink again;
        const ReplyInfo unchanged = HttpGet(address, conditional, again);
        QVERIFY(unchanged.notModified());
        QCOMPARE(unchanged.etag, QByteArray("\"v1\""));
        QCOMPARE(again.steps, QStringList());
        const TestServer::Request &asked = server.requests().constLast();
        QCOMPARE(asked.headers.value("if-none-match"), QByteArray("\"v1\""));
        QCOMPARE(asked.headers.value("if-modified-since"), kDate);
    }

    // Only a request that named a copy can be told it has not changed.
    void notModifiedUnaskedIsAnError()
    {
        TestServer server;
        server.route(QStringLiteral("/feed"), TestServer::Reply{.status = 304, .reason = "Not Modified"});
        RecordingSink sink;
        try {
            HttpGet(server.url(QStringLiteral("/feed")), {}, sink);
            QFAIL("a 304 nobody asked for passed");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::HttpStatus);
            QCOMPARE(error.details().status, 304);
        }
        QCOMPARE(sink.steps, QStringList());
    }

    // What an earlier reply said is outside text: a value that would end
    // its header line early is not sent at all.
    void validatorsThatWouldBreakTheRequestAreLeftOut()
    {
        TestServer server;
        server.route(QStringLiteral("/feed"), "<rss/>");
        FetchPolicy policy;
        policy.ifNoneMatch = "\"v1\"\r\nX-Injected: 1";
        policy.ifModifiedSince = kDate + '\n';
        RecordingSink sink;
        QCOMPARE(HttpGet(server.url(QStringLiteral("/feed")), policy, sink).status, 200);
        const TestServer::Request &asked = server.requests().constLast();
        QVERIFY(!asked.headers.contains("if-none-match"));
        QVERIFY(!asked.headers.contains("if-modified-since"));
        QVERIFY(!asked.headers.contains("x-injected"));
    }

    // A server that is busy says when to ask again, in seconds or as a
    // date: the error carries the time, and so does the reply.
    void retryAfter_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("seconds"); // from the request; -1: a date, kDate
        QTest::addColumn<bool>("read");
        QTest::newRow("503, seconds") << 503 << QByteArray("120") << qint64(120) << true;
        QTest::newRow("429, seconds") << 429 << QByteArray("0") << qint64(0) << true;
        QTest::newRow("429, a date") << 429 << kDate << qint64(-1) << true;
        QTest::newRow("503, the obsolete date form")
            << 503 << QByteArray("Wednesday, 21-Oct-26 07:28:00 GMT") << qint64(-1) << true;
        QTest::newRow("503, C's date form") << 503 << QByteArray("Wed Oct 21 07:28:00 2026") << qint64(-1) << true;
        QTest::newRow("429, no time") << 429 << QByteArray("soon") << qint64(0) << false;
        QTest::newRow("503, negative") << 503 << QByteArray("-5") << qint64(0) << false;
        QTest::newRow("503, too many seconds to read")
            << 503 << QByteArray("99999999999999999999999") << qint64(0) << false;
        QTest::newRow("500 is not asked to wait") << 500 << QByteArray("120") << qint64(0) << false;
    }
    void retryAfter()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, value);
        QFETCH(qint64, seconds);
        QFETCH(bool, read);
        TestServer server;
        server.route(QStringLiteral("/feed"),
                     TestServer::Reply{.status = status, .body = "busy", .headers = {{"Retry-After", value}}});
        RecordingSink sink;
        std::optional<std::optional<Error>> outcome;
        HttpRequest request(server.url(QStringLiteral("/feed")), {}, sink,
                            [&](const std::optional<Error> &failure) { outcome = failure; });
        const QDateTime before = QDateTime::currentDateTimeUtc();
        request.start();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000);
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QVERIFY(*outcome);
        const Error &error = **outcome;
        QCOMPARE(error.kind(), Error::Kind::HttpStatus);
        QCOMPARE(error.details().status, status);
        QCOMPARE(request.reply().status, status);
        const QDateTime retry = error.details().retryAfter;
        QCOMPARE(request.reply().retryAfter, retry);
        QCOMPARE(retry.isValid(), read);
        if (read && seconds < 0)
            QCOMPARE(retry, QDateTime(QDate(2026, 10, 21), QTime(7, 28), Qt::UTC));
        if (read && seconds >= 0)
            QVERIFY2(retry >= before.addSecs(seconds).addMSecs(-999) && retry <= after.addSecs(seconds),
                     qPrintable(retry.toString(Qt::ISODateWithMs)));
        QCOMPARE(sink.steps, QStringList());
    }
};

QTEST_GUILESS_MAIN(PoliteFetchTest)
#include "polite_fetch_test.moc"
