// Fetching a document over HTTP: what arrives, what is refused, and the
// kind of error each failure is.

#include "TestServer.h"
#include "core/Error.h"
#include "core/HttpFetch.h"

#include <QtTest>
#include <optional>

using namespace Tovrel;

namespace {

// The error a fetch ends with; none when it succeeds.
std::optional<Error> fetchError(const QString &address, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    try {
        HttpGet(address, FetchPolicy{timeout});
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

class FetchTest : public QObject {
    Q_OBJECT

private slots:
    void replies_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("kind"); // -1: the body arrives
        QTest::newRow("200") << "/ok" << -1;
        QTest::newRow("redirect") << "/moved" << -1;
        QTest::newRow("404") << "/missing" << int(Error::Kind::HttpStatus);
        QTest::newRow("500") << "/broken" << int(Error::Kind::HttpStatus);
        QTest::newRow("redirect loop") << "/loop" << int(Error::Kind::Redirect);
        QTest::newRow("never answers") << "/stall" << int(Error::Kind::Timeout);
        QTest::newRow("declared oversized") << "/huge" << int(Error::Kind::TooLarge);
        QTest::newRow("oversized without a length") << "/endless" << int(Error::Kind::TooLarge);
        QTest::newRow("truncated") << "/truncated" << int(Error::Kind::Network);
    }
    void replies()
    {
        QFETCH(QString, target);
        QFETCH(int, kind);
        TestServer server;
        server.route(QStringLiteral("/ok"), "<r><t>fine</t></r>");
        server.route(QStringLiteral("/moved"), {302, {}, {{"Location", server.url(QStringLiteral("/ok")).toLatin1()}}});
        server.route(QStringLiteral("/broken"), {500, "oops"});
        server.route(QStringLiteral("/loop"), {302, {}, {{"Location", "/loop"}}});
        server.route(QStringLiteral("/stall"), {200, {}, {{"Content-Length", "100"}}, true});
        server.route(QStringLiteral("/huge"), {200, QByteArray(kMaxBodyBytes + 1, 'x')});
        server.route(QStringLiteral("/endless"), {200, QByteArray(kMaxBodyBytes + 1, 'x'), {}, false, true});
        server.route(QStringLiteral("/truncated"), {200, "<r>", {{"Content-Length", "4000"}}});

        // Only the stalling server may run into the time limit.
        const auto timeout =
            target == QLatin1String("/stall") ? std::chrono::milliseconds(500) : std::chrono::minutes(2);
        const std::optional<Error> error = fetchError(server.url(target), timeout);
        if (kind < 0) {
            QVERIFY2(!error, error ? qPrintable(error->message()) : "");
        } else {
            QVERIFY(error);
            QCOMPARE(int(error->kind()), kind);
            QCOMPARE(error->details().subject, server.url(target));
            QVERIFY(error->message().contains(server.url(target)));
        }
        QCOMPARE(server.violations(), QStringList());
    }

    void theStatusIsKept()
    {
        TestServer server;
        const std::optional<Error> error = fetchError(server.url(QStringLiteral("/missing")));
        QVERIFY(error);
        QCOMPARE(error->details().status, 404);
    }

    void bodyAndCharsetArrive()
    {
        TestServer server;
        server.route(QStringLiteral("/doc"), "<r>中文</r>", "text/xml; charset=\"GB2312\"");
        const FetchedBody body = HttpGet(server.url(QStringLiteral("/doc")), {});
        QCOMPARE(body.bytes, QByteArray("<r>中文</r>"));
        QCOMPARE(body.charset, QByteArray("GB2312"));
    }

    // Every document request names the program and accepts gzip.
    void requestsCarryTheProgramsHeaders()
    {
        TestServer server;
        server.route(QStringLiteral("/doc"), "<r/>");
        HttpGet(server.url(QStringLiteral("/doc")), {});
        QCOMPARE(server.hits(QStringLiteral("/doc")), 1);
        const TestServer::Request &request = server.requests().constLast();
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Quenlar Tovrel/1.0.0"));
        QVERIFY(request.headers.value("accept-encoding").contains("gzip"));
    }

    void connectionRefused()
    {
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        const QString address = QStringLiteral("http://127.0.0.1:%1/feed").arg(port);
        const std::optional<Error> error = fetchError(address);
        QVERIFY(error);
        QCOMPARE(error->kind(), Error::Kind::Network);
        QCOMPARE(error->details().subject, address);
    }
};

QTEST_GUILESS_MAIN(FetchTest)
#include "fetch_test.moc"
