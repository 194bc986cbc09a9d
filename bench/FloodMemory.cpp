// A document load against replies that try to exhaust it: floods without
// end, entities that multiply a small document, compressed floods of the
// kinds of node a document may hold, and bodies of stacked codings that
// unpack to nothing at great cost, beside an honest feed near the largest
// accepted. Each case runs in two fresh processes of this program: a
// server on 127.0.0.1 that sends the reply, and a process that loads and
// lists it as the window does. The figures: how the load ended (the
// error's kind, or "listed"), the entries listed, the loading process's
// peak resident memory (VmHWM, read from outside it), and the time from the
// request to the end of the load, and from the body's first byte.
//
//   tovrel_flood_memory                 runs every case, prints the table
//   tovrel_flood_memory --serve CASE    the server: prints HOST:PORT, serves until its input closes
//   tovrel_flood_memory --load URL      loads and lists: prints "OUTCOME ENTRIES MS MS_AFTER_FIRST_BYTE",
//                                       then waits for its input to close

#include "HostileReplies.h"
#include "TestServer.h"
#include "bench/ChildProcess.h"
#include "bench/CommandInput.h"
#include "bench/FeedGenerator.h"
#include "bench/ProcessMemory.h"
#include "bench/Report.h"
#include "core/Error.h"
#include "feed/Listing.h"
#include "xml/XmlParse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <cstdio>
#include <stdexcept>

namespace Tovrel {

namespace {

constexpr qsizetype kFloodBytes = 60 * 1024 * 1024;
// Past this the load counts as never ending: its process is ended.
constexpr int kPatienceMs = 120000;
// Every load is to end this soon after its body's first byte.
constexpr double kGoalMs = 3000;

TestServer::Reply Xml(const QByteArray &body)
{
    return {200, body, {{"Content-Type", "text/xml"}}};
}

// unit over and over in a feed's channel, kFloodBytes in all once unpacked;
// gzip makes it small on the wire.
TestServer::Reply CompressedFlood(const QByteArray &unit)
{
    const QByteArray start = "<rss><channel><title>flood</title>";
    const QByteArray end = "</channel></rss>";
    return GzipReply(Gzipped(start, unit, (kFloodBytes - start.size() - end.size()) / unit.size(), end));
}

// An element of the given number of attributes, all named apart.
QByteArray ElementOfAttributes(int count)
{
    QByteArray element = "<i";
    for (int i = 0; i < count; ++i)
        element += " a" + QByteArray::number(i) + "=''";
    return element + "/>";
}

// One element whose attributes, all named apart, fill 9 MB, short of the
// longest start tag libxml2 reads: libxml2 checks each against all before
// it.
TestServer::Reply AttributesOfOneElement()
{
    QByteArray attributes;
    for (int i = 0; attributes.size() < 9'000'000; ++i)
        attributes += " a" + QByteArray::number(i) + "=''";
    return GzipReply(Gzipped("<rss><channel><title>flood</title><item", attributes, 1, "/></channel></rss>"));
}

// A body of empty gzip members in the codings given: it unpacks to
// nothing, which a decoder that counts only what comes out never stops.
TestServer::Reply EmptyMembers(const QByteArray &coding, const QByteArray &body)
{
    return {200, body, {{"Content-Type", "text/xml"}, {"Content-Encoding", coding}}};
}

struct FloodCase {
    const char *name;
    TestServer::Reply (*reply)();
};

const FloodCase kCases[] = {
    {"chunk size 7FFFFFFFFFFFFFFF, no end", HugeChunkFlood},
    {"4 KiB chunks, no end", SmallChunksFlood},
    {"no length, no end", UnframedFlood},
    {"entity of 1000 entries, 11 KB", [] { return Xml(EntityFeed(11 * 1000, 1300)); }},
    {"entity of 1000 entries, 5 MB", [] { return Xml(EntityFeed(5 * 1000 * 1000, 7000)); }},
    {"4 M empty elements, 16 MB",
     [] {
         return Xml("<rss><channel><title>t</title>" + QByteArray("<a/>").repeated(4'000'000) + "</channel></rss>");
     }},
    {"comments, 60 MiB gzip", [] { return CompressedFlood("<!--c-->"); }},
    {"processing instructions, 60 MiB gzip", [] { return CompressedFlood("<?p x?>"); }},
    {"elements of 20 attributes, 60 MiB gzip",
     [] {
         return CompressedFlood("<i a='1' b='2' c='3' d='4' e='5' f='6' g='7' h='8' i='9' j='10' k='11' l='12' "
                                "m='13' n='14' o='15' p='16' q='17' r='18' s='19' t='20'/>");
     }},
    {"elements of 256 attributes, the most an element may have, 60 MiB gzip",
     [] { return CompressedFlood(ElementOfAttributes(256)); }},
    {"elements of 600 attributes, 60 MiB gzip", [] { return CompressedFlood(ElementOfAttributes(600)); }},
    {"CDATA sections between blanks, 60 MiB gzip",
     [] {
         // Each entry's description a run of 9 MB, short of the longest text
         // libxml2 reads.
         const QByteArray section = "<![CDATA[" + QByteArray(100, 'x') + "]]>\n";
         return CompressedFlood("<item><title>cdata</title><description>" + section.repeated(90000)
                                + "</description></item>");
     }},
    {"attributes of one element, 9 MB gzip", AttributesOfOneElement},
    {"100 M empty gzip members under brotli (gzip, br)",
     [] { return EmptyMembers("gzip, br", EmptyMembersUnderBrotli(100'000'000)); }},
    {"100 M empty gzip members under 3 gzips (gzip ×4)",
     [] { return EmptyMembers("gzip, gzip, gzip, gzip", EmptyMembersUnderGzips(1'000'000, 100)); }},
    {"100 000 ordinary entries, 64 MB", [] { return Xml(GenerateFeed(100'000)); }},
};

// The server's process: prints "HOST:PORT", then serves until its standard
// input closes.
int Serve(int index)
{
    TestServer server;
    server.route(QStringLiteral("/feed"), kCases[index].reply());
    const CommandInput input([](const QByteArray &) {}, [] { QCoreApplication::quit(); });
    Answer(server.host().toLatin1());
    return QCoreApplication::exec();
}

// Notes when the body's first byte comes.
class FirstByte : public FetchWatcher {
public:
    explicit FirstByte(const QElapsedTimer &clock) : clock_(clock) {}

    qint64 atNs = -1;

    void fetchStarted(const QString &, const std::function<void()> &) override {}
    void fetchProgress(qint64 received, qint64) override
    {
        if (received > 0 && atNs < 0)
            atNs = clock_.nsecsElapsed();
    }
    void fetchEnded() override {}

private:
    const QElapsedTimer &clock_;
};

// What XmlDocument::Load and ListFeed do, timed from the request.
int Load(const QString &address)
{
    QByteArray outcome = "listed";
    qsizetype entries = 0;
    QElapsedTimer clock;
    FirstByte firstByte(clock);
    SharedState state;
    clock.start();
    try {
        {
            DocumentParser parser(address);
            HttpGet(address, FetchPolicy{std::chrono::seconds(120), &firstByte}, parser);
            state.rootNode = parser.documentElement();
        }
        TakeChannel(state);
        state.itemNode = FindChild(state.channelNode, QLatin1String("item"));
        StartEntryList(state);
        const FeedEntries listed = ListEntryLoop(state);
        entries = listed.entries.size();
        listed.rethrowFailure();
    } catch (const Error &error) {
        outcome = QMetaEnum::fromType<Error::Kind>().valueToKey(int(error.kind()));
    }
    const qint64 endNs = clock.nsecsElapsed();
    const qint64 afterFirstByteNs = firstByte.atNs < 0 ? -1 : endNs - firstByte.atNs;
    Answer(outcome + ' ' + QByteArray::number(entries) + ' ' + QByteArray::number(double(endNs) / 1e6, 'f', 0) + ' '
           + QByteArray::number(double(afterFirstByteNs) / 1e6, 'f', 0));
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}

int RunAll()
{
    const QString program = BenchProgram(QStringLiteral("tovrel_flood_memory"));
    Report::Table table("A load against replies that flood it: each in a fresh process",
                        {"reply", "outcome", "entries", "peak RSS MiB", "goal", "ms from the request",
                         "of them after the first byte", "goal"});
    for (int index = 0; index < int(std::size(kCases)); ++index) {
        std::fprintf(stderr, "%s\n", kCases[index].name);
        ChildProcess server(program, {QStringLiteral("--serve"), QString::number(index)});
        const QString address =
            QStringLiteral("http://") + QString::fromLatin1(server.readLine()) + QStringLiteral("/feed");
        ChildProcess loader(program, {QStringLiteral("--load"), address});
        QList<QByteArray> answer;
        try {
            answer = loader.readLine(kPatienceMs).split(' ');
        } catch (const std::runtime_error &) {
            answer = {"no end", "", "", ""};
        }
        if (answer.size() != 4)
            throw std::runtime_error("unexpected answer from the loading process");
        const double peakMiB = double(ResidentMemoryOf(loader.processId()).peakKiB) / 1024;
        const bool ended = answer[0] != "no end";
        const double fromRequest = answer[2].toDouble();
        // A load that ended before any of its body came is held to its time
        // from the request.
        const double afterFirstByte = answer[3].toDouble() >= 0 ? answer[3].toDouble() : fromRequest;
        table.row({kCases[index].name,
                   ended ? answer[0].toStdString() : "none in " + std::to_string(kPatienceMs / 1000) + " s",
                   answer[1].toStdString(), Report::Number(peakMiB, 1), Report::Goal(peakMiB, 350, " MiB"),
                   ended ? Report::Number(fromRequest, 0) : "", ended ? Report::Number(afterFirstByte, 0) : "",
                   ended ? Report::Goal(afterFirstByte, kGoalMs, " ms")
                         : "goal ≤ " + Report::Number(kGoalMs, 0) + " ms: MISSED"});
        if (ended)
            loader.finish();
        else
            loader.kill();
        server.finish();
    }
    table.print({
        "Each load in a fresh process, as the window loads a feed: fetched from a server process on",
        "127.0.0.1 and parsed as it arrives (DocumentParser, as XmlDocument::Load), then its entries listed",
        "(the steps of ListFeed). outcome: the kind of the error the load ended with, or listed.",
        "peak RSS: the loading process's VmHWM once the load has ended, read from /proc/<pid>/status.",
        "ms from the request: from the call to HttpGet to the end of the load, the error or the listing;",
        "of them after the first byte: from the body's first byte off the network (the fetch's first",
        "progress) to the same end. An honest feed of 100 000 entries must still list.",
    });
    return 0;
}

} // namespace

} // namespace Tovrel

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    QCoreApplication application(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    try {
        if (mode == "--serve" && argc == 3)
            return Serve(QByteArray(argv[2]).toInt());
        if (mode == "--load" && argc == 3)
            return Load(QString::fromLocal8Bit(argv[2]));
        if (argc == 1)
            return RunAll();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tovrel_flood_memory: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: tovrel_flood_memory [--serve CASE | --load URL]\n");
    return 2;
}
