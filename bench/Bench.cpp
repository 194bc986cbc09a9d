#include "bench/Bench.h"

#include "TestServer.h"
#include "bench/CommandInput.h"
#include "bench/FeedGenerator.h"

#include <QFile>
#include <QThread>
#include <cstdio>
#include <stdexcept>

namespace Tovrel {

FeedServer::FeedServer(const QString &feedFile, std::chrono::milliseconds delay)
    : process_(BenchProgram(QStringLiteral("tovrel_bench")),
               {QStringLiteral("--serve"), feedFile, QString::number(delay.count())}),
      host_(QString::fromLatin1(process_.readLine()))
{
}

int RunFeedServer(const QString &feedFile, std::chrono::milliseconds delay)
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
    server.page(QStringLiteral("/"), "<html><body><p>benchmark home page</p></body></html>",
                "text/html; charset=utf-8");
    return ServeUntilInputEnds(server);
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

WindowProcess::WindowProcess(const QString &host, int entries, Engine engine)
    : ChildProcess(BenchProgram(QStringLiteral("tovrel_bench")),
                   {QStringLiteral("--window"), host, QString::number(entries),
                    engine == Engine::On ? QStringLiteral("engine") : QStringLiteral("no-engine")})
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

} // namespace Tovrel
