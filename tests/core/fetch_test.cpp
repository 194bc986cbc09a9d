// Fetching a document over HTTP: what arrives, what is refused, and the
// kind of error each failure is.

#include "ForwardingProxy.h"
#include "HostileReplies.h"
#include "Http2Server.h"
#include "HttpsRedirector.h"
#include "TestServer.h"
#include "core/BodyWorker.h"
#include "core/Error.h"
#include "core/HttpFetch.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace Tovrel;

namespace {

// The error a fetch ends with; none when it succeeds.
std::optional<Error> FetchError(const QString &address, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    try {
        HttpGet(address, FetchPolicy{timeout});
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

QByteArray Gzip(const QByteArray &bytes)
{
    return Deflated(bytes, 15 + 16);
}

// bytes under count codings, each of them named coding.
QByteArray Stacked(const char *coding, int count, QByteArray bytes)
{
    for (int i = 0; i < count; ++i)
        bytes = QByteArrayView(coding) == "gzip" ? Gzip(bytes) : ZstdCompressed(bytes);
    return bytes;
}

QByteArray Codings(const char *coding, int count)
{
    return QList<QByteArray>(count, coding).join(", ");
}

// A sink whose steps last until it is interrupted, as the parse of a large
// document may, and that notes every call it gets. The first step held
// tells the test's thread, through its event loop.
class HeldSink : public BodySink {
public:
    std::function<void()> onHeld;
    std::atomic<bool> done = false; // the request's done has been called
    std::atomic<int> callsAfterDone = 0;
    std::atomic<bool> inCall = false;
    std::atomic<bool> entered = false; // a step has been held
    std::atomic<bool> onTestsThread = false;

    void begin(const QByteArray &) override { note(); }
    void take(QByteArrayView) override
    {
        note();
        const auto leave = qScopeGuard([this] { inCall = false; });
        inCall = true;
        std::unique_lock lock(mutex_);
        if (!held_) {
            held_ = true;
            entered = true;
            QMetaObject::invokeMethod(
                qApp, [this] { onHeld(); }, Qt::QueuedConnection);
        }
        // Not for ever: a fetch that never interrupts fails the test rather
        // than hanging it.
        released_.wait_for(lock, std::chrono::seconds(30), [this] { return interrupted_; });
        if (interrupted_)
            throw Error(Error::Kind::Cancelled, QStringLiteral("interrupted"));
    }
    void end() override { note(); }
    void interrupt() override
    {
        const std::lock_guard lock(mutex_);
        interrupted_ = true;
        released_.notify_all();
    }
    bool interrupted()
    {
        const std::lock_guard lock(mutex_);
        return interrupted_;
    }

private:
    void note()
    {
        if (done)
            ++callsAfterDone;
        if (QThread::currentThread() == qApp->thread())
            onTestsThread = true;
    }

    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    bool interrupted_ = false;
};

// Keeps nothing.
class NoSink : public BodySink {
public:
    void begin(const QByteArray &) override {}
    void take(QByteArrayView) override {}
    void end() override {}
};

// Keeps the body, but takes its first bytes only once the test lets it.
class LateSink : public BodySink {
public:
    QByteArray body;

    void begin(const QByteArray &) override {}
    void take(QByteArrayView bytes) override
    {
        std::unique_lock lock(mutex_);
        gate_.wait(lock, [this] { return open_; });
        body.append(bytes);
    }
    void end() override {}
    void open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        gate_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable gate_;
    bool open_ = false;
};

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
        QTest::newRow("chunked") << "/chunked" << -1;
        QTest::newRow("404") << "/missing" << int(Error::Kind::HttpStatus);
        QTest::newRow("500") << "/broken" << int(Error::Kind::HttpStatus);
        QTest::newRow("redirect loop") << "/loop" << int(Error::Kind::Redirect);
        QTest::newRow("never answers") << "/stall" << int(Error::Kind::Timeout);
        QTest::newRow("declared oversized") << "/huge" << int(Error::Kind::TooLarge);
        QTest::newRow("oversized without a length") << "/endless" << int(Error::Kind::TooLarge);
        QTest::newRow("truncated") << "/truncated" << int(Error::Kind::Network);
        // Replies without end: the fetch gives up at the cap.
        QTest::newRow("chunk size 7FFFFFFFFFFFFFFF") << "/flood/huge-chunk" << int(Error::Kind::TooLarge);
        QTest::newRow("4 KiB chunks without end") << "/flood/chunks" << int(Error::Kind::TooLarge);
        QTest::newRow("no length, no end") << "/flood/unframed" << int(Error::Kind::TooLarge);
        // Chunk sizes Qt reads as the last chunk.
        QTest::newRow("chunk size FFFFFFFFFFFFFFFF") << "/chunk/FFFFFFFFFFFFFFFF" << int(Error::Kind::Damaged);
        QTest::newRow("chunk size -10") << "/chunk/-10" << int(Error::Kind::Damaged);
        QTest::newRow("chunk size zz") << "/chunk/zz" << int(Error::Kind::Damaged);
    }
    void replies()
    {
        QFETCH(QString, target);
        QFETCH(int, kind);
        TestServer server;
        server.route(QStringLiteral("/ok"), "<r><t>fine</t></r>");
        server.route(
            QStringLiteral("/moved"),
            TestServer::Reply{.status = 302, .headers = {{"Location", server.url(QStringLiteral("/ok")).toLatin1()}}});
        server.route(QStringLiteral("/chunked"), ChunkedReply({"4", "<r/>", "0", ""}));
        server.route(QStringLiteral("/broken"), TestServer::Reply{.status = 500, .body = "oops"});
        server.route(QStringLiteral("/loop"), TestServer::Reply{.status = 302, .headers = {{"Location", "/loop"}}});
        server.route(QStringLiteral("/stall"),
                     TestServer::Reply{.headers = {{"Content-Length", "100"}}, .stallAfterHeaders = true});
        server.route(QStringLiteral("/huge"), TestServer::Reply{.body = QByteArray(kMaxBodyBytes + 1, 'x')});
        server.route(QStringLiteral("/endless"),
                     TestServer::Reply{.body = QByteArray(kMaxBodyBytes + 1, 'x'), .closeDelimited = true});
        server.route(QStringLiteral("/truncated"),
                     TestServer::Reply{.body = "<r>", .headers = {{"Content-Length", "4000"}}});
        server.route(QStringLiteral("/flood/huge-chunk"), HugeChunkFlood());
        server.route(QStringLiteral("/flood/chunks"), SmallChunksFlood());
        server.route(QStringLiteral("/flood/unframed"), UnframedFlood());
        for (const char *size : {"FFFFFFFFFFFFFFFF", "-10", "zz"})
            server.route(QStringLiteral("/chunk/") + QLatin1String(size), ChunkedReply({size, "<r/>", "0", ""}));

        // Only the stalled reply waits out its time; the others must not
        // depend on how fast the machine is.
        const std::chrono::milliseconds timeout =
            target == QLatin1String("/stall") ? std::chrono::milliseconds(500) : std::chrono::seconds(60);
        const std::optional<Error> error = FetchError(server.url(target), timeout);
        if (kind < 0) {
            QVERIFY2(!error, error ? qPrintable(error->message()) : "");
        } else {
            QVERIFY2(error, "no error");
            QCOMPARE(int(error->kind()), kind);
            QCOMPARE(error->details().subject, server.url(target));
            QVERIFY(error->message().contains(server.url(target)));
        }
        QCOMPARE(server.violations(), QStringList());
    }

    // How a reply's bytes frame its body: what is read, and what is damaged.
    void framing_data()
    {
        QTest::addColumn<QByteArray>("reply"); // after the status line; "\n" stands for CRLF, but in a compressed body
        QTest::addColumn<QByteArray>("body");  // empty: the fetch fails
        QTest::addColumn<int>("kind");         // the error's kind when it fails
        const int damaged = int(Error::Kind::Damaged);
        const QByteArray document = "<r>fine</r>";
        QTest::newRow("length") << "Content-Length: 11\n\n" + document << document << -1;
        QTest::newRow("length given twice alike")
            << "Content-Length: 11\nContent-Length: 11\n\n" + document << document << -1;
        // The second length is taken, and the reply ends short of it.
        QTest::newRow("length given twice, differing")
            << "Content-Length: 11\nContent-Length: 12\n\n" + document << QByteArray() << int(Error::Kind::Network);
        // A length that is no number counts for nothing: the body ends with
        // the connection.
        QTest::newRow("length not a number") << "Content-Length: 11x\n\n" + document << document << -1;
        QTest::newRow("no length: to the end") << "\n" + document << document << -1;
        QTest::newRow("chunks, extensions, trailer")
            << QByteArray("Transfer-Encoding: chunked\n\n3;x=y\n<r>\n8\nfine</r>\n0\nX-After: 1\n\n") << document << -1;
        QTest::newRow("chunk size in capitals") << "Transfer-Encoding: Chunked\n\nB\n" + document + "\n0\n\n"
                                                << document << -1;
        QTest::newRow("chunk longer than its size") << "Transfer-Encoding: chunked\n\n3\n" + document + "\n0\n\n"
                                                    << QByteArray() << damaged;
        QTest::newRow("chunk size 0x10") << "Transfer-Encoding: chunked\n\n0x10\n" + document + "\n0\n\n"
                                         << QByteArray() << damaged;
        QTest::newRow("chunks cut short")
            << QByteArray("Transfer-Encoding: chunked\n\nB\n<r>") << QByteArray() << int(Error::Kind::Network);
        // Never asked for, and never applied: the bytes come as they were sent.
        QTest::newRow("transfer coding other than chunked") << "Transfer-Encoding: gzip, chunked\n\nB\n" + document
                + "\n0\n\n" << document << -1;
        QTest::newRow("long header line")
            << "X-Long: " + QByteArray(70 * 1024, 'x') + "\n\n" + document << document << -1;
        QTest::newRow("head without end")
            << QByteArray("X-Long: x\n").repeated(30 * 1024) + "\n" + document << QByteArray() << damaged;
        QTest::newRow("header line without a name") << ": x\n\n" + document << document << -1;
        QTest::newRow("interim reply first")
            << "\n\n!HTTP/1.1 200 OK\nContent-Length: 11\n\n" + document << document << -1;
        QTest::newRow("gzip") << "Content-Encoding: gzip\n\n" + Gzip(document) << document << -1;
        QTest::newRow("deflate") << "Content-Encoding: deflate\n\n" + qCompress(document).mid(4) << document << -1;
        QTest::newRow("raw deflate") << "Content-Encoding: deflate\n\n" + qCompress(document).mid(6).chopped(4)
                                     << document << -1;
        QTest::newRow("two gzip members")
            << "Content-Encoding: gzip\n\n" + Gzip("<r>fi") + Gzip("ne</r>") << document << -1;
        const QByteArray large = "<r>" + QByteArray(1024 * 1024, 'x') + "</r>";
        QTest::newRow("raw deflate, output past zlib's buffer")
            << "Content-Encoding: deflate\n\n" + qCompress(large).mid(6).chopped(4) << large << -1;
        QTest::newRow("gzip cut short") << "Content-Encoding: gzip\n\n" + Gzip(document).chopped(12) << QByteArray()
                                        << damaged;
        QByteArray broken = Gzip(document);
        broken[10] = '\xFF'; // the first block's type: one deflate reserves
        QTest::newRow("gzip broken") << "Content-Encoding: gzip\n\n" + broken << QByteArray() << damaged;
        QTest::newRow("brotli") << "Content-Encoding: br\n\n" + QByteArray::fromBase64("DwWAPHI+ZmluZTwvcj4D")
                                << document << -1;
        QTest::newRow("zstd") << "Content-Encoding: zstd\n\n"
                + QByteArray::fromBase64("KLUv/QRoWQAAPHI+ZmluZTwvcj49iNRz")
                              << document << -1;
        QTest::newRow("content coding unknown") << "Content-Encoding: x-lzw\n\n" + document << QByteArray() << damaged;
        QTest::newRow("five gzip codings")
            << "Content-Encoding: " + Codings("gzip", 5) + "\n\n" + Stacked("gzip", 5, document) << document << -1;
        QTest::newRow("codings on two lines")
            << "Content-Encoding: gzip\nContent-Encoding: zstd\n\n" + ZstdCompressed(Gzip(document)) << document << -1;
        // Stacked without limit, codings cost a decoder each, and took the
        // stack of the one before them: 200 gzips in 4.4 KB crashed it.
        QTest::newRow("six gzip codings")
            << "Content-Encoding: " + Codings("gzip", 6) + "\n\n" + Stacked("gzip", 6, document) << QByteArray()
            << damaged;
        QTest::newRow("six gzip codings on six lines")
            << QByteArray("Content-Encoding: gzip\n").repeated(6) + "\n" + Stacked("gzip", 6, document) << QByteArray()
            << damaged;
        QTest::newRow("200 gzip codings")
            << "Content-Encoding: " + Codings("gzip", 200) + "\n\n" + Stacked("gzip", 200, document) << QByteArray()
            << damaged;
        QTest::newRow("130 zstd codings")
            << "Content-Encoding: " + Codings("zstd", 130) + "\n\n" + Stacked("zstd", 130, document) << QByteArray()
            << damaged;
        QTest::newRow("16 000 zstd codings")
            << "Content-Encoding: " + Codings("zstd", 16'000) + "\n\n" + ZstdCompressed(document) << QByteArray()
            << damaged;
        // Bodies that unpack to nothing, in 3 KB: the work of unpacking them
        // is bounded, not only what comes out.
        QTest::newRow("empty gzip members under brotli")
            << "Content-Encoding: gzip, br\n\n" + EmptyMembersUnderBrotli(4'000'000) << QByteArray()
            << int(Error::Kind::TooLarge);
        QTest::newRow("empty gzip members under three gzips")
            << "Content-Encoding: gzip, gzip, gzip, gzip\n\n" + EmptyMembersUnderGzips(1'000'000, 100) << QByteArray()
            << int(Error::Kind::TooLarge);
    }
    void framing()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        // "!" begins a status line of its own, after an interim one.
        QByteArray raw = "HTTP/1.1 " + QByteArray(reply.startsWith("\n\n!") ? "100 Continue" : "200 OK") + "\n";
        raw += reply.startsWith("\n\n!") ? "\n" + reply.mid(3) : reply;
        TestServer server;
        TestServer::Reply framed;
        // A compressed body is bytes, not lines: only its head is written
        // with CRLF.
        const qsizetype headEnd = raw.contains("Content-Encoding:") ? raw.indexOf("\n\n") + 2 : raw.size();
        framed.raw = raw.left(headEnd).replace("\n", "\r\n") + raw.mid(headEnd);
        server.route(QStringLiteral("/doc"), framed);
        try {
            const FetchedBody fetched =
                HttpGet(server.url(QStringLiteral("/doc")), FetchPolicy{std::chrono::seconds(60)});
            QVERIFY2(!body.isEmpty(), "read");
            QCOMPARE(fetched.bytes, body);
        } catch (const Error &error) {
            QVERIFY2(body.isEmpty(), qPrintable(error.message()));
            QCOMPARE(int(error.kind()), kind);
        }
    }

    // A reply that stacks more codings than the program undoes is refused
    // by the header that names them.
    void tooManyCodingsAreNamed()
    {
        TestServer server;
        TestServer::Reply reply{.body = Stacked("gzip", 6, "<r/>"),
                                .headers = {{"Content-Encoding", Codings("gzip", 6)}}};
        server.route(QStringLiteral("/doc"), reply);
        const std::optional<Error> error = FetchError(server.url(QStringLiteral("/doc")));
        QVERIFY(error);
        QCOMPARE(error->kind(), Error::Kind::Damaged);
        QVERIFY2(error->message().contains(QLatin1String("Content-Encoding")), qPrintable(error->message()));
    }

    // The body is unpacked and handed on away from the event loop: while a
    // body that would unpack without end is under way, and the sink's step
    // takes as long as it may, cancel and the deadline still act at once.
    // The sink is interrupted, and is never called once done has been.
    void bodiesNeverHoldTheEventLoop_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cancel"); // false: the deadline ends it
        const QByteArray gzipBrotli = EmptyMembersUnderBrotli(4'000'000, "<rss>");
        const QByteArray gzips = EmptyMembersUnderGzips(1'000'000, 100, "<rss>");
        QTest::newRow("gzip, br; cancelled") << QByteArray("gzip, br") << gzipBrotli << true;
        QTest::newRow("gzip, br; out of time") << QByteArray("gzip, br") << gzipBrotli << false;
        QTest::newRow("four gzips; cancelled") << QByteArray("gzip, gzip, gzip, gzip") << gzips << true;
        QTest::newRow("four gzips; out of time") << QByteArray("gzip, gzip, gzip, gzip") << gzips << false;
        QTest::newRow("plain; cancelled") << QByteArray() << QByteArray("<rss>").repeated(1000) << true;
    }
    void bodiesNeverHoldTheEventLoop()
    {
        QFETCH(QByteArray, coding);
        QFETCH(QByteArray, body);
        QFETCH(bool, cancel);
        TestServer server;
        TestServer::Reply reply{.body = body};
        if (!coding.isEmpty())
            reply.headers = {{"Content-Encoding", coding}};
        server.route(QStringLiteral("/doc"), reply);
        HeldSink sink;
        std::optional<std::optional<Error>> outcome;
        bool sinkAtRest = false;
        const auto timeout =
            cancel ? std::chrono::milliseconds(std::chrono::minutes(2)) : std::chrono::milliseconds(2000);
        HttpRequest request(server.url(QStringLiteral("/doc")), FetchPolicy{timeout}, sink,
                            [&](const std::optional<Error> &failure) {
                                sinkAtRest = !sink.inCall;
                                sink.done = true;
                                outcome = failure;
                            });
        bool heldSeen = false;
        sink.onHeld = [&] {
            heldSeen = true;
            if (cancel)
                request.cancel();
        };
        request.start();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000);
        QVERIFY(*outcome);
        QCOMPARE((*outcome)->kind(), cancel ? Error::Kind::Cancelled : Error::Kind::Timeout);
        // The event loop ran while the sink held the body's work: the cancel
        // came from it. The deadline may come before the body does; once it
        // comes, a step under way is interrupted all the same.
        QVERIFY(heldSeen || !cancel);
        QVERIFY(!sink.entered || sink.interrupted());
        QVERIFY(sinkAtRest);
        QVERIFY(!sink.onTestsThread);
        QCOMPARE(sink.callsAfterDone.load(), 0);
    }

    // A sink slower than the network holds the transfer back once the raw
    // body waiting for it reaches the mark, and lets it go on once it has
    // caught up: the body arrives whole, in order.
    void aSlowSinkHoldsTheTransferBack()
    {
        QByteArray document;
        for (int i = 0; document.size() < BodyWorker::kQueueBytes + 8 * 1024 * 1024; ++i)
            document += "<item>" + QByteArray::number(i) + "</item>";
        TestServer server;
        server.route(QStringLiteral("/doc"), document);
        LateSink sink;
        std::optional<std::optional<Error>> outcome;
        HttpRequest request(server.url(QStringLiteral("/doc")), FetchPolicy{std::chrono::minutes(2)}, sink,
                            [&](const std::optional<Error> &failure) { outcome = failure; });
        request.onProgress = [&](qint64 received, qint64) {
            if (received >= BodyWorker::kQueueBytes)
                sink.open();
        };
        request.start();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 120000);
        QVERIFY2(!*outcome, *outcome ? qPrintable((*outcome)->message()) : "");
        QVERIFY(sink.body == document);
    }

    // A proxy that cannot be reached is named, never with its user name or
    // password, whether the environment or the user's setting names it.
    void unreachableProxiesAreNamed_data()
    {
        QTest::addColumn<QByteArray>("variable"); // empty: the user's own setting
        QTest::addColumn<bool>("credentials");
        QTest::newRow("http_proxy") << QByteArray("http_proxy") << false;
        QTest::newRow("http_proxy with a password") << QByteArray("http_proxy") << true;
        QTest::newRow("all_proxy with a password") << QByteArray("all_proxy") << true;
        QTest::newRow("set by the user") << QByteArray() << false;
        QTest::newRow("set by the user, with a password") << QByteArray() << true;
    }
    void unreachableProxiesAreNamed()
    {
        QFETCH(QByteArray, variable);
        QFETCH(bool, credentials);
        TestServer server;
        server.route(QStringLiteral("/doc"), "<r/>");
        const QByteArray port = ClosedPort();
        FetchPolicy policy{std::chrono::seconds(60)};
        if (variable.isEmpty())
            policy.proxy = {ProxySetting::Mode::Manual, QStringLiteral("127.0.0.1"), port.toInt(),
                            credentials ? QStringLiteral("someone") : QString(),
                            credentials ? QStringLiteral("secret") : QString()};
        else
            qputenv(variable.constData(),
                    "http://" + QByteArray(credentials ? "someone:secret@" : "") + "127.0.0.1:" + port);
        const auto restore = qScopeGuard([&] {
            if (!variable.isEmpty())
                qunsetenv(variable.constData());
        });
        try {
            HttpGet(server.url(QStringLiteral("/doc")), policy);
            QFAIL("fetched through a proxy that is not there");
        } catch (const Error &error) {
            QCOMPARE(error.kind(), Error::Kind::Network);
            QCOMPARE(error.details().detail,
                     QStringLiteral("the proxy 127.0.0.1:%1 refused the connection").arg(QString::fromLatin1(port)));
            QVERIFY2(!error.message().contains(QLatin1String("secret")), qPrintable(error.message()));
            QVERIFY2(!error.message().contains(QLatin1String("someone")), qPrintable(error.message()));
        }
        QCOMPARE(server.requests().size(), 0);
    }

    // The user's proxy setting: through the proxy given, with its user name
    // and password, whatever the environment says; or straight to the
    // server, whatever the environment says.
    void proxiesTheUserSets_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("credentials");
        QTest::newRow("manual") << int(ProxySetting::Mode::Manual) << false;
        QTest::newRow("manual, with a password") << int(ProxySetting::Mode::Manual) << true;
        QTest::newRow("none") << int(ProxySetting::Mode::None) << false;
    }
    void proxiesTheUserSets()
    {
        QFETCH(int, mode);
        QFETCH(bool, credentials);
        TestServer server;
        server.route(QStringLiteral("/doc"), "<r/>");
        ForwardingProxy proxy;
        // The environment names a proxy that is not there, and no_proxy
        // leaves this server out: neither counts.
        qputenv("http_proxy", "http://127.0.0.1:" + ClosedPort());
        qputenv("no_proxy", "127.0.0.1");
        const auto restore = qScopeGuard([] {
            qunsetenv("http_proxy");
            qunsetenv("no_proxy");
        });
        FetchPolicy policy;
        policy.proxy = {ProxySetting::Mode(mode), QStringLiteral("127.0.0.1"), QUrl(proxy.address()).port(),
                        credentials ? QStringLiteral("someone") : QString(),
                        credentials ? QStringLiteral("pass word") : QString()};
        if (mode == int(ProxySetting::Mode::None))
            qputenv("no_proxy", "");
        QCOMPARE(HttpGet(server.url(QStringLiteral("/doc")), policy).bytes, QByteArray("<r/>"));
        const bool manual = mode == int(ProxySetting::Mode::Manual);
        QCOMPARE(proxy.forwarded(), manual ? QStringList{server.url(QStringLiteral("/doc"))} : QStringList());
        // The forwarding proxy passes its own header on to the server.
        QCOMPARE(server.requests().constLast().headers.value("proxy-authorization"),
                 credentials ? "Basic " + QByteArray("someone:pass word").toBase64() : QByteArray());
    }

    void proxySettingsWithoutAProxyAreRefused()
    {
        TestServer server;
        server.route(QStringLiteral("/doc"), "<r/>");
        for (const auto &[host, port] :
             {std::pair{QString(), 3128}, std::pair{QStringLiteral("proxy.example"), 0},
              std::pair{QStringLiteral("proxy.example"), 70000}, std::pair{QStringLiteral("a b"), 3128}}) {
            FetchPolicy policy;
            policy.proxy = {ProxySetting::Mode::Manual, host, port};
            const std::optional<Error> error = [&]() -> std::optional<Error> {
                try {
                    HttpGet(server.url(QStringLiteral("/doc")), policy);
                } catch (const Error &failure) {
                    return failure;
                }
                return std::nullopt;
            }();
            QVERIFY(error);
            QCOMPARE(error->kind(), Error::Kind::Network);
            QVERIFY2(error->details().detail.contains(QLatin1String("not a valid address")),
                     qPrintable(error->details().detail));
        }
        QCOMPARE(server.requests().size(), 0);
    }

    // A redirect that cannot be followed is reported by what went wrong with
    // its target, not by the redirect's own status.
    void failedRedirectsNameTheirCause_data()
    {
        QTest::addColumn<QByteArray>("location"); // {closed}: a port nothing listens on
        QTest::addColumn<Error::Kind>("kind");
        QTest::addColumn<QString>("detail"); // a pattern the detail matches in whole
        QTest::newRow("refused port")
            << QByteArray("http://127.0.0.1:{closed}/feed") << Error::Kind::Network
            << "the server refused the connection, after a redirect to http://127.0.0.1:\\d+/feed";
        QTest::newRow("unknown host") << QByteArray("http://no-such-host.invalid/feed") << Error::Kind::Network
                                      << "the server no-such-host.invalid was not found, after a redirect to "
                                         "http://no-such-host.invalid/feed";
        QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1/feed") << Error::Kind::Redirect
                             << "a redirect to ftp://127.0.0.1/feed was refused: only http and https addresses "
                                "are followed";
        QTest::newRow("file") << QByteArray("file:///etc/passwd") << Error::Kind::Redirect
                              << "a redirect to file:///etc/passwd was refused: only http and https addresses "
                                 "are followed";
        QTest::newRow("port out of range")
            << QByteArray("http://127.0.0.1:99999/feed") << Error::Kind::Redirect
            << "a redirect to http://127.0.0.1:99999/feed was refused: it is not a valid address";
        QTest::newRow("no host") << QByteArray("http:///feed") << Error::Kind::Redirect
                                 << "a redirect to http:///feed was refused: it is not a valid address";
        // A user name and password in an address are never shown.
        QTest::newRow("credentials, refused port")
            << QByteArray("http://user:secret@127.0.0.1:{closed}/feed") << Error::Kind::Network
            << "the server refused the connection, after a redirect to http://127.0.0.1:\\d+/feed";
        QTest::newRow("credentials, port out of range")
            << QByteArray("http://user:secret@127.0.0.1:99999/feed") << Error::Kind::Redirect
            << "a redirect to http://127.0.0.1:99999/feed was refused: it is not a valid address";
    }
    void failedRedirectsNameTheirCause()
    {
        QFETCH(QByteArray, location);
        QFETCH(Error::Kind, kind);
        QFETCH(QString, detail);
        TestServer server;
        server.route(
            QStringLiteral("/feed"),
            TestServer::Reply{.status = 302, .headers = {{"Location", location.replace("{closed}", ClosedPort())}}});
        const std::optional<Error> error = FetchError(server.url(QStringLiteral("/feed")), std::chrono::seconds(60));
        QVERIFY2(error, "no error");
        QCOMPARE(error->kind(), kind);
        QVERIFY2(
            QRegularExpression(QRegularExpression::anchoredPattern(detail)).match(error->details().detail).hasMatch(),
            qPrintable(error->details().detail));
        QVERIFY(!error->message().contains(QLatin1String("secret")));
    }

    void credentialsAreNeverShown()
    {
        const QString address =
            QStringLiteral("http://user:secret@127.0.0.1:%1/feed").arg(QString::fromLatin1(ClosedPort()));
        const std::optional<Error> error = FetchError(address);
        QVERIFY(error);
        QCOMPARE(error->kind(), Error::Kind::Network);
        QVERIFY2(!error->message().contains(QLatin1String("secret")), qPrintable(error->message()));
        QVERIFY(!error->details().subject.contains(QLatin1String("secret")));
    }

    // The proxy the environment names carries the request, unless no_proxy
    // names the server.
    void proxiesFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<bool>("excluded"); // no_proxy names 127.0.0.1
        QTest::newRow("http_proxy") << QByteArray("http_proxy") << false;
        QTest::newRow("all_proxy") << QByteArray("all_proxy") << false;
        QTest::newRow("ALL_PROXY") << QByteArray("ALL_PROXY") << false;
        QTest::newRow("http_proxy, no_proxy") << QByteArray("http_proxy") << true;
    }
    void proxiesFromTheEnvironment()
    {
        QFETCH(QByteArray, variable);
        QFETCH(bool, excluded);
        TestServer server;
        server.route(QStringLiteral("/doc"), "<r/>");
        ForwardingProxy proxy;
        qputenv(variable.constData(), proxy.address().toLatin1());
        if (excluded)
            qputenv("no_proxy", "127.0.0.1");
        const auto restore = qScopeGuard([&] {
            qunsetenv(variable.constData());
            qunsetenv("no_proxy");
        });
        QCOMPARE(HttpGet(server.url(QStringLiteral("/doc")), {}).bytes, QByteArray("<r/>"));
        QCOMPARE(proxy.forwarded(), excluded ? QStringList() : QStringList{server.url(QStringLiteral("/doc"))});
        QCOMPARE(server.hits(QStringLiteral("/doc")), 1);
    }

    // Requests to one server, one after the other, share a connection.
    void connectionsAreReused()
    {
        TestServer server;
        TestServer::Reply reply{.body = "<r/>", .keepAlive = true};
        server.route(QStringLiteral("/a"), reply);
        server.route(QStringLiteral("/b"), reply);
        for (const char *target : {"/a", "/b", "/a"})
            QCOMPARE(HttpGet(server.url(QString::fromLatin1(target)), {}).bytes, QByteArray("<r/>"));
        QCOMPARE(server.requests().size(), 3);
        QCOMPARE(server.connections(), 1);
    }

    // A request started as another ends, the next of a check's, is on the
    // network before its start returns: it does not wait for the event
    // loop's next turn.
    void theNextRequestGoesOutAtOnce()
    {
        TestServer server;
        server.route(QStringLiteral("/first"), "<r/>");
        QTcpServer next;
        QVERIFY(next.listen(QHostAddress::LocalHost));
        NoSink firstSink, nextSink;
        std::unique_ptr<HttpRequest> following;
        bool connectedAtOnce = false;
        bool ended = false;
        HttpRequest first(server.url(QStringLiteral("/first")), {}, firstSink, [&](const std::optional<Error> &) {
            following = std::make_unique<HttpRequest>(QStringLiteral("http://127.0.0.1:%1/next").arg(next.serverPort()),
                                                      FetchPolicy{}, nextSink, [](const std::optional<Error> &) {});
            following->start();
            // A connection made on 127.0.0.1 waits to be accepted at once.
            connectedAtOnce = next.waitForNewConnection(0);
            ended = true;
        });
        first.start();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 60000);
        QVERIFY(connectedAtOnce);
    }

    // Every content coding the library unpacks is offered.
    void everyCodingIsAccepted()
    {
        TestServer server;
        server.route(QStringLiteral("/doc"), "<r/>");
        HttpGet(server.url(QStringLiteral("/doc")), {});
        const QByteArray accepted = server.requests().constLast().headers.value("accept-encoding");
        for (const char *coding : {"gzip", "deflate", "br", "zstd"})
            QVERIFY2(accepted.contains(coding), accepted.constData());
    }

    // A TLS server that offers HTTP/2 is spoken to in it; its certificate is
    // checked (here, against the tests' own).
    void http2OverTls()
    {
        Http2Server server;
        // scripts/install-deps installs it (nghttp2-server): a run without
        // it must not pass as one that spoke HTTP/2.
        QVERIFY2(server.running(), "nghttpd did not start");
        server.serve(QStringLiteral("feed.xml"), "<rss/>");
        FetchPolicy trusting;
        trusting.trustedCertificates = HttpsRedirector::kCertificate;
        QCOMPARE(HttpGet(server.url(QStringLiteral("/feed.xml")), trusting).bytes, QByteArray("<rss/>"));
        QVERIFY(QTest::qWaitFor([&] { return server.log().contains("recv HEADERS frame"); }, 10000));
        const std::optional<Error> untrusted = FetchError(server.url(QStringLiteral("/feed.xml")));
        QVERIFY(untrusted);
        QCOMPARE(untrusted->kind(), Error::Kind::Network);
    }

    void theStatusIsKept()
    {
        TestServer server;
        const std::optional<Error> error = FetchError(server.url(QStringLiteral("/missing")));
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
        const QString address = QStringLiteral("http://127.0.0.1:%1/feed").arg(QString::fromLatin1(ClosedPort()));
        const std::optional<Error> error = FetchError(address);
        QVERIFY(error);
        QCOMPARE(error->kind(), Error::Kind::Network);
        QCOMPARE(error->details().subject, address);
    }
};

QTEST_GUILESS_MAIN(FetchTest)
#include "fetch_test.moc"
