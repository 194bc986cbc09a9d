// Peak memory of a document load against replies that try to exhaust it:
// chunked and unframed floods without end, and entities that multiply a
// small document. Each case runs in two fresh processes of this program: a
// server on 127.0.0.1 that sends the reply, and the process that loads and
// lists it as the window does, whose peak resident memory (VmHWM) is the
// figure. A feed of 100 000 ordinary entries, near the largest reply
// accepted, is measured alongside for comparison.
//
//   tovrel_flood_memory                 runs every case, prints the table
//   tovrel_flood_memory --serve CASE    the server: prints HOST:PORT, serves until its input closes
//   tovrel_flood_memory --load URL      loads and lists, prints "OUTCOME ENTRIES PEAK_KIB"

#include "HostileReplies.h"
#include "TestServer.h"
#include "bench/ChildProcess.h"
#include "bench/CommandInput.h"
#include "bench/FeedGenerator.h"
#include "bench/ProcessMemory.h"
#include "core/Error.h"
#include "feed/Listing.h"
#include "xml/XmlDocument.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <cstdio>
#include <stdexcept>

namespace {

struct FloodCase {
    const char *name;
    TestServer::Reply (*reply)();
};

TestServer::Reply xml(const QByteArray &body)
{
    return {200, body, {{"Content-Type", "text/xml"}}};
}

const FloodCase kCases[] = {
    {"chunk size 7FFFFFFFFFFFFFFF, no end", HugeChunkFlood},
    {"4 KiB chunks, no end", SmallChunksFlood},
    {"no length, no end", UnframedFlood},
    {"entity of 1000 entries, 11 KB", [] { return xml(EntityFeed(11 * 1000, 1300)); }},
    {"entity of 1000 entries, 5 MB", [] { return xml(EntityFeed(5 * 1000 * 1000, 7000)); }},
    {"4 M empty elements, 16 MB",
     [] {
         return xml("<rss><channel><title>t</title>" + QByteArray("<a/>").repeated(4'000'000) + "</channel></rss>");
     }},
    {"100 000 ordinary entries, 64 MB", [] { return xml(GenerateFeed(100'000)); }},
};

int serve(int index)
{
    TestServer server;
    server.route(QStringLiteral("/feed"), kCases[index].reply());
    CommandInput input([](const QByteArray &) {}, [] { QCoreApplication::quit(); });
    std::printf("%s\n", qPrintable(server.host()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int load(const QString &address)
{
    QByteArray outcome = "listed";
    qsizetype entries = 0;
    {
        Tovrel::XmlDocument document(Tovrel::FetchPolicy{std::chrono::seconds(120)});
        Tovrel::SharedState state;
        try {
            document.Load(address);
            const Tovrel::FeedListing listing = Tovrel::ListFeed(document, state, QStringLiteral("banner"));
            entries = listing.entries.lines.size();
            listing.entries.rethrowFailure();
        } catch (const Tovrel::Error &error) {
            outcome = QMetaEnum::fromType<Tovrel::Error::Kind>().valueToKey(int(error.kind()));
        }
    }
    std::printf("%s %lld %lld\n", outcome.constData(), qlonglong(entries), qlonglong(PeakResidentKiB()));
    return 0;
}

int runAll()
{
    const QString program = BenchProgram(QStringLiteral("tovrel_flood_memory"));
    std::printf("%-40s %-10s %10s %14s\n", "reply", "outcome", "entries", "peak RSS MiB");
    for (int index = 0; index < int(std::size(kCases)); ++index) {
        ChildProcess server(program, {QStringLiteral("--serve"), QString::number(index)});
        const QString address =
            QStringLiteral("http://") + QString::fromLatin1(server.readLine()) + QStringLiteral("/feed");
        ChildProcess loader(program, {QStringLiteral("--load"), address});
        const QList<QByteArray> answer = loader.readLine().split(' ');
        if (answer.size() != 3)
            throw std::runtime_error("unexpected answer from the loading process");
        std::printf("%-40s %-10s %10s %14.1f\n", kCases[index].name, answer[0].constData(), answer[1].constData(),
                    answer[2].toDouble() / 1024);
        std::fflush(stdout);
        loader.finish();
        server.finish();
    }
    std::printf("Each load in a fresh process: fetch from 127.0.0.1, parse, list the entries; peak RSS is its VmHWM.\n"
                "The server runs in a process of its own.\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    try {
        if (mode == "--serve" && argc == 3)
            return serve(QByteArray(argv[2]).toInt());
        if (mode == "--load" && argc == 3)
            return load(QString::fromLocal8Bit(argv[2]));
        if (argc == 1)
            return runAll();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tovrel_flood_memory: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: tovrel_flood_memory [--serve CASE | --load URL]\n");
    return 2;
}
