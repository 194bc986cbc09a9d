#pragma once

#include "Workspace.h"
#include "bench/ChildProcess.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Tovrel {

struct BenchOptions {
    QList<int> sizes;    // entries of each generated feed
    int repetitions = 0; // turns of each timed run
    int rounds = 0;      // of start-up, a fresh process each
};

// A generated feed (FeedGenerator.h), in memory and as a file.
struct GeneratedFeed {
    QByteArray bytes;
    QString file;
};

// A feed server in a process of its own, so that serving costs the measured
// processes nothing: "/feed" and every user's feed of the QQ Zone feed
// service answer a feed file after a delay, as a slow site does, each
// request on its own however many wait; "/" answers a home page at once.
// With an ETag, the users' feeds carry it and answer 304 to a request that
// names it. It checks nothing else of a request.
class FeedServer {
public:
    explicit FeedServer(const QString &feedFile, std::chrono::milliseconds delay = {}, const QByteArray &etag = {});

    const QString &host() const { return host_; }
    QString feedAddress() const { return QStringLiteral("http://") + host_ + QStringLiteral("/feed"); }

    // What it has served so far: the requests for users' feeds, the most
    // requests that waited for their delayed replies at one time, and the
    // bytes of every reply it sent.
    struct Served {
        int userFeeds = 0;
        int mostAtOnce = 0;
        qint64 bytes = 0;
    };
    Served served();
    // How long the latest reply it sent whole took to leave it, in ms: a
    // client that reads slowly holds the server meanwhile.
    double lastSendMs();

private:
    ChildProcess process_;
    QString host_;
};
// The server's side: serves until its standard input closes.
int RunFeedServer(const QString &feedFile, std::chrono::milliseconds delay, const QByteArray &etag);

// What every figure measures with: the options, the generated feeds, and a
// working folder of its own with an empty watch list, where the benchmark
// and the windows it starts run.
class Bench {
public:
    explicit Bench(BenchOptions options) : options_(std::move(options)) {}

    const BenchOptions &options() const { return options_; }
    // Generated on first use.
    const GeneratedFeed &feed(int entries);

private:
    BenchOptions options_;
    Workspace workspace_;
    std::map<int, GeneratedFeed> feeds_;
};

// A window child (WindowChild.h) listing the feed of host, in folder (the
// benchmark's working folder when none is given), keeping its read state
// in store when one is given; constructed once it has said it is ready.
class WindowProcess : public ChildProcess {
public:
    enum class Engine { Off, On };

    WindowProcess(const QString &host, int entries, Engine engine, const QString &folder = {},
                  const std::optional<QString> &store = {});
};

// The numbers after keyword in a child's answer, count of them; throws on
// any other answer.
std::vector<double> NumbersIn(const QByteArray &answer, const QByteArray &keyword, qsizetype count = 1);

// Two kinds of run in turns, so that a change of load on the machine
// reaches both alike: each run's milliseconds, and per turn the ratio of
// ours to the other's. The first turn warms both up and is not counted.
struct Turns {
    std::vector<double> ours, other, ratios;
};
Turns InTurns(int repetitions, const std::function<double()> &ours, const std::function<double()> &other);

// Before each timed run: what the last run left to the window process and
// the display server (drawing, freeing) ends first, so that neither side
// of a pair of runs works beside the other's leftovers.
void Settle();

double MillisecondsSince(const QElapsedTimer &timer);

// The machine's load averages over 1, 5 and 15 minutes, as the kernel
// gives them: the benchmark shares the machine, and a figure taken under
// load says so beside it.
QByteArray LoadAverage();
// A legend's line on the load over a figure's measurements, loadBefore
// read as they began.
std::string LoadCaveat(const QByteArray &loadBefore);

} // namespace Tovrel
