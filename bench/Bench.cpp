#include "bench/Bench.h"

#include "TestServer.h"
#include "bench/CommandInput.h"
#include "bench/FeedGenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace Tovrel {

FeedServer::FeedServer(const QString &feedFile, std::chrono::milliseconds delay, const QByteArray &etag)
    : process_(BenchProgram(QStringLiteral("tovrel_bench")),
               {QStringLiteral("--serve"), feedFile, QString::number(delay.count()), QString::fromLatin1(etag)}),
      host_(QString::fromLatin1(process_.readLine()))
{
}

FeedServer::Served FeedServer::served()
{
    const std::vector<double> numbers = NumbersIn(process_.ask("served"), "served", 3);
    return {int(numbers[0]), int(numbers[1]), qint64(numbers[2])};
}

double FeedServer::lastSendMs()
{
    return NumbersIn(process_.ask("sent"), "sent")[0];
}

int RunFeedServer(const QString &feedFile, std::chrono::milliseconds delay, const QByteArray &etag)
{
    QFile file(feedFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(feedFile), qPrintable(file.errorString()));
        return 1;
    }
    TestServer server;
    TestServer::Reply feed;
    feed.body = file.readAll();
    feed.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
    feed.delay = delay;
    // The curl tool fetches it too, without the program's headers.
    feed.fromProgram = false;
    server.route(QStringLiteral("/feed"), feed);
    const QString userFeeds = QStringLiteral("/cgi-bin/cgi_rss_out");
    feed.etag = etag;
    server.route(userFeeds, feed);
    server.page(QStringLiteral("/"), "<html><body><p>benchmark home page</p></body></html>",
                "text/html; charset=utf-8");
    const CommandInput input(
        [&](const QByteArray &command) {
            if (command == "sent") {
                Answer("sent " + QByteArray::number(double(server.lastSendTime().count()) / 1e6, 'f', 3));
                return;
            }
            if (command != "served") {
                Answer("failed unknown command " + command);
                return;
            }
            const auto requests =
                std::count_if(server.requests().begin(), server.requests().end(),
                              [&](const TestServer::Request &request) { return request.target.startsWith(userFeeds); });
            Answer("served " + QByteArray::number(requests) + ' ' + QByteArray::number(server.mostAwaitingAtOnce())
                   + ' ' + QByteArray::number(server.bytesSent()));
        },
        [] { QCoreApplication::quit(); });
    Answer(server.host().toLatin1());
    return QCoreApplication::exec();
}

const GeneratedFeed &Bench::feed(int entries)
{
    GeneratedFeed &feed = feeds_[entries];
    if (feed.file.isEmpty()) {
        feed.bytes = GenerateFeed(entries);
        const QString name = QStringLiteral("feed-%1.xml").arg(entries);
        workspace_.write(name, feed.bytes);
        feed.file = workspace_.path(name);
        std::fprintf(stderr, "feed of %d entries: %.1f MB\n", entries, double(feed.bytes.size()) / 1e6);
    }
    return feed;
}

namespace {

QStringList WindowArguments(const QString &host, int entries, WindowProcess::Engine engine,
                            const std::optional<QString> &store)
{
    QStringList arguments{QStringLiteral("--window"), host, QString::number(entries),
                          engine == WindowProcess::Engine::On ? QStringLiteral("engine") : QStringLiteral("no-engine")};
    if (store)
        arguments << *store;
    return arguments;
}

} // namespace

WindowProcess::WindowProcess(const QString &host, int entries, Engine engine, const QString &folder,
                             const std::optional<QString> &store)
    : ChildProcess(BenchProgram(QStringLiteral("tovrel_bench")), WindowArguments(host, entries, engine, store), folder)
{
    if (const QByteArray ready = readLine(); ready != "ready")
        throw std::runtime_error("the window did not start: " + ready.toStdString());
}

std::vector<double> NumbersIn(const QByteArray &answer, const QByteArray &keyword, qsizetype count)
{
    const QList<QByteArray> words = answer.split(' ');
    if (words.value(0) != keyword || words.size() != count + 1)
        throw std::runtime_error("unexpected answer: " + answer.toStdString());
    std::vector<double> numbers;
    for (qsizetype i = 1; i < words.size(); ++i)
        numbers.push_back(words.at(i).toDouble());
    return numbers;
}

Turns InTurns(int repetitions, const std::function<double()> &ours, const std::function<double()> &other)
{
    Turns turns;
    for (int turn = -1; turn < repetitions; ++turn) {
        Settle();
        const double otherMs = other();
        Settle();
        const double oursMs = ours();
        if (turn < 0)
            continue;
        turns.ours.push_back(oursMs);
        turns.other.push_back(otherMs);
        turns.ratios.push_back(oursMs / otherMs);
    }
    return turns;
}

void Settle()
{
    QThread::msleep(20);
}

double MillisecondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QByteArray LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

std::string LoadCaveat(const QByteArray &loadBefore)
{
    const std::string processors = std::to_string(QThread::idealThreadCount());
    return "Load average before / after: " + loadBefore.toStdString() + " / " + LoadAverage().toStdString() + " on "
        + processors + " processors: a load near " + processors
        + " or above makes every time longer, a ratio of runs taken in turns less so.";
}

} // namespace Tovrel
