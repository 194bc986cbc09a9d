#include "bench/Driver.h"

#include "bench/ChildProcess.h"
#include "bench/FeedGenerator.h"
#include "bench/Floors.h"
#include "bench/Median.h"
#include "bench/ProcessMemory.h"
#include "bench/Report.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <cmath>
#include <cstdio>
#include <libxml/xmlversion.h>
#include <limits>
#include <malloc.h>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

namespace {

struct Options {
    QList<int> sizes;
    int repetitions;
    int rounds;
    int startupEntries;
    int memoryRuns;
    int feedDelayMs;
};

constexpr double kMB = 1e6;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr std::array kFloors{Floor::ReadFile, Floor::LibxmlDom, Floor::LibxmlReader, Floor::Pugixml};

// What one feed size gave.
struct SizeResult {
    int entries = 0;
    double fileMB = 0;
    std::vector<double> ours; // every listing of ours, whichever floor it was paired with
    struct FloorRuns {
        Floor floor;
        std::vector<double> ms, ratios; // ratios: ours / floor, per pair
    };
    std::vector<FloorRuns> floors;
    std::vector<double> handler, firstFrame, look;
    std::vector<double> fill, fillPainted, replace, clear, clearPainted;
    // One value per fresh window, in MiB, and the ratios per window.
    std::vector<double> listedPeak, startPeak, startRss, startPss, startMainPss, startHelpersPss, helpers;
    std::vector<double> relistPeak, relistPss, relistOverListed, relistOverStart;
};

struct StartupResult {
    std::vector<double> ours, widgets, bare, slow;
    std::vector<double> oursOverWidgets, oursOverBare, slowOverDelayedWidgets;
    std::vector<double> oursHome, bareHome, slowHome;
};

Options parseOptions()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists generated feeds with the program's own window in turns with four floors on the same bytes, "
        "shows entries, fills the entry list, measures memory and start-up."));
    parser.addHelpOption();
    const QCommandLineOption sizes(QStringLiteral("sizes"), QStringLiteral("Entries of each feed, comma-separated."),
                                   QStringLiteral("list"), QStringLiteral("1000,10000,100000"));
    const QCommandLineOption repetitions(QStringLiteral("repetitions"),
                                         QStringLiteral("Timed repetitions after the warm-up (at least 5)."),
                                         QStringLiteral("count"), QStringLiteral("5"));
    const QCommandLineOption rounds(QStringLiteral("rounds"),
                                    QStringLiteral("Start-up rounds after the warm-up (at least 9)."),
                                    QStringLiteral("count"), QStringLiteral("9"));
    // A site's feed carries its latest entries, a few dozen at most.
    const QCommandLineOption startupEntries(QStringLiteral("startup-entries"),
                                            QStringLiteral("Entries of the default feed listed at start-up."),
                                            QStringLiteral("count"), QStringLiteral("20"));
    const QCommandLineOption memoryRuns(QStringLiteral("memory-runs"),
                                        QStringLiteral("Fresh windows whose memory is measured, per feed."),
                                        QStringLiteral("count"), QStringLiteral("3"));
    const QCommandLineOption feedDelay(QStringLiteral("feed-delay"),
                                       QStringLiteral("How long the slow default feed takes to answer, in ms."),
                                       QStringLiteral("ms"), QStringLiteral("2000"));
    parser.addOptions({sizes, repetitions, rounds, startupEntries, memoryRuns, feedDelay});
    parser.process(*QCoreApplication::instance());

    Options options{{},
                    parser.value(repetitions).toInt(),
                    parser.value(rounds).toInt(),
                    parser.value(startupEntries).toInt(),
                    parser.value(memoryRuns).toInt(),
                    parser.value(feedDelay).toInt()};
    for (const QString &size : parser.value(sizes).split(QLatin1Char(','), Qt::SkipEmptyParts))
        options.sizes << size.toInt();
    std::sort(options.sizes.begin(), options.sizes.end());
    if (options.repetitions < 5 || options.rounds < 9 || options.startupEntries < 1 || options.memoryRuns < 1
        || options.feedDelayMs < 1 || options.sizes.isEmpty() || options.sizes.front() < 3)
        throw std::runtime_error("at least 5 repetitions, 9 rounds, 1 memory run, a delay, and 3 entries a feed");
    return options;
}

// The numbers after keyword in a child's answer.
std::vector<double> valuesOf(const QByteArray &answer, const QByteArray &keyword, qsizetype count)
{
    const QList<QByteArray> words = answer.split(' ');
    if (words.value(0) != keyword || words.size() != count + 1)
        throw std::runtime_error("unexpected answer: " + answer.toStdString());
    std::vector<double> values;
    for (qsizetype i = 1; i < words.size(); ++i)
        values.push_back(words.at(i).toDouble());
    return values;
}

double valueOf(const QByteArray &answer, const QByteArray &keyword)
{
    return valuesOf(answer, keyword, 1).front();
}

// Before each timed run: the window process's drawing after its last
// answer, and the display server's, end before the next run starts, so
// that neither side of a pair runs beside the other's leftovers.
void settle()
{
    QThread::msleep(20);
}

double timedFloor(Floor floor, const QByteArray &feed, const QString &path, int entries)
{
    settle();
    QElapsedTimer timer;
    timer.start();
    const int listed = ListWith(floor, feed, path);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (floor != Floor::ReadFile && listed != entries)
        throw std::runtime_error(std::string(FloorName(floor)) + " missed entries");
    return elapsed;
}

class Workspace {
public:
    Workspace()
    {
        if (!folder_.isValid() || !QDir(folder_.path()).mkdir(QStringLiteral("work")))
            throw std::runtime_error("cannot make a temporary folder");
        QFile list(workingDirectory() + QStringLiteral("/list.xml"));
        if (!list.open(QIODevice::WriteOnly) || list.write("<list/>\n") < 0)
            throw std::runtime_error("cannot write list.xml");
    }

    // Where the windows run: an empty watch list and nothing else.
    QString workingDirectory() const { return folder_.filePath(QStringLiteral("work")); }

    QString writeFeed(int entries, const QByteArray &feed) const
    {
        const QString name = folder_.filePath(QStringLiteral("feed-%1.xml").arg(entries));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(feed) != feed.size())
            throw std::runtime_error("cannot write " + name.toStdString());
        return name;
    }

private:
    QTemporaryDir folder_;
};

// A feed server of its own; the feed answers after delayMs.
class Server {
public:
    Server(const QString &feedFile, int delayMs)
        : process_(BenchProgram(QStringLiteral("tovrel_bench")),
                   {QStringLiteral("--serve"), feedFile, QString::number(delayMs)}),
          host_(QString::fromLatin1(process_.readLine()))
    {
    }

    QString host() const { return host_; }
    void finish() { process_.finish(); }

private:
    ChildProcess process_;
    QString host_;
};

ChildProcess startWindow(const QString &host, int entries, const Workspace &workspace)
{
    return ChildProcess(BenchProgram(QStringLiteral("tovrel_bench")),
                        {QStringLiteral("--window"), host, QString::number(entries)}, workspace.workingDirectory());
}

double mib(double kib)
{
    return kib * 1024 / kMiB;
}

// Start-up, then two listings more: memory after each stage.
void measureMemory(ChildProcess &window, SizeResult &result)
{
    const double listedPeak = mib(valueOf(window.readLine(), "ready"));
    const std::vector<double> started = valuesOf(window.ask("memory"), "memory", 2);
    const ProcessTreeMemory startTree = ProcessTreePss(window.processId());
    valueOf(window.ask("list"), "listed");
    valueOf(window.ask("list"), "listed");
    const double relistPeak = mib(valuesOf(window.ask("memory"), "memory", 2).front());
    const ProcessTreeMemory relistTree = ProcessTreePss(window.processId());

    result.listedPeak.push_back(listedPeak);
    result.startPeak.push_back(mib(started[0]));
    result.startRss.push_back(mib(started[1]));
    result.startMainPss.push_back(mib(double(startTree.mainPssKiB)));
    result.startHelpersPss.push_back(mib(double(startTree.helpersPssKiB)));
    result.startPss.push_back(mib(double(startTree.totalPssKiB())));
    result.helpers.push_back(startTree.helpers);
    result.relistPeak.push_back(relistPeak);
    result.relistPss.push_back(mib(double(relistTree.totalPssKiB())));
    result.relistOverListed.push_back(relistPeak / listedPeak);
    result.relistOverStart.push_back(relistPeak / mib(started[0]));
}

// Floor and ours in turns, so that a change of load on the machine reaches
// both alike.
void measureListing(ChildProcess &window, const QByteArray &feed, const QString &path, const Options &options,
                    SizeResult &result)
{
    for (Floor floor : kFloors) {
        timedFloor(floor, feed, path, result.entries);
        result.floors.push_back({floor, {}, {}});
    }
    valueOf(window.ask("list"), "listed");
    for (int i = 0; i < options.repetitions; ++i) {
        for (SizeResult::FloorRuns &runs : result.floors) {
            const double floorMs = timedFloor(runs.floor, feed, path, result.entries);
            settle();
            const double oursMs = valueOf(window.ask("list"), "listed");
            runs.ms.push_back(floorMs);
            runs.ratios.push_back(oursMs / floorMs);
            result.ours.push_back(oursMs);
        }
    }
}

// The first, middle and last lines in turn: each click shows a body of
// another colour than the one on screen.
void measureDisplay(ChildProcess &window, const Options &options, SizeResult &result)
{
    const int lines[] = {0, result.entries / 2, result.entries - 1};
    valuesOf(window.ask("show " + QByteArray::number(lines[1])), "shown", 3);
    for (int i = 0; i < options.repetitions; ++i) {
        for (int line : lines) {
            const std::vector<double> shown = valuesOf(window.ask("show " + QByteArray::number(line)), "shown", 3);
            result.handler.push_back(shown[0]);
            result.firstFrame.push_back(shown[1]);
            result.look.push_back(shown[2]);
        }
    }
}

void measureFill(ChildProcess &window, const Options &options, SizeResult &result)
{
    valuesOf(window.ask("fill"), "filled", 5);
    for (int i = 0; i < options.repetitions; ++i) {
        const std::vector<double> filled = valuesOf(window.ask("fill"), "filled", 5);
        result.fill.push_back(filled[0]);
        result.fillPainted.push_back(filled[1]);
        result.replace.push_back(filled[2]);
        result.clear.push_back(filled[3]);
        result.clearPainted.push_back(filled[4]);
    }
}

SizeResult measureFeed(int entries, const Options &options, const Workspace &workspace)
{
    const QByteArray feed = GenerateFeed(entries);
    std::fprintf(stderr, "feed of %d entries: %.1f MB\n", entries, double(feed.size()) / kMB);
    const QString path = workspace.writeFeed(entries, feed);
    Server server(path, 0);
    SizeResult result;
    result.entries = entries;
    result.fileMB = double(feed.size()) / kMB;

    ChildProcess window = startWindow(server.host(), entries, workspace);
    measureMemory(window, result);
    for (int run = 1; run < options.memoryRuns; ++run) {
        ChildProcess another = startWindow(server.host(), entries, workspace);
        measureMemory(another, result);
        another.finish();
    }
    std::fprintf(stderr, "  memory measured; listing in turns with the floors\n");
    measureListing(window, feed, path, options, result);
    std::fprintf(stderr, "  listed; showing entries\n");
    measureDisplay(window, options, result);
    measureFill(window, options, result);
    window.finish();
    server.finish();
    return result;
}

struct Started {
    double shown;
    double home; // NAN for a window without browser views
};

Started timedStart(const QString &program, const QStringList &arguments, const Workspace &workspace,
                   const QByteArray &expected, bool loadsHome)
{
    QElapsedTimer timer;
    timer.start();
    ChildProcess child(BenchProgram(program), arguments, workspace.workingDirectory());
    const QByteArray shown = child.readLine(60000);
    const double shownMs = double(timer.nsecsElapsed()) / 1e6;
    if (shown != expected)
        throw std::runtime_error(program.toStdString() + " answered " + shown.toStdString());
    double homeMs = NAN;
    if (loadsHome) {
        const QByteArray home = child.readLine(60000);
        homeMs = double(timer.nsecsElapsed()) / 1e6;
        if (home != "home ok")
            throw std::runtime_error(program.toStdString() + " answered " + home.toStdString());
    }
    child.finish();
    return {shownMs, homeMs};
}

StartupResult measureStartup(const Options &options, const Workspace &workspace)
{
    std::fprintf(stderr, "start-up: %d rounds after a warm-up\n", options.rounds);
    const QString feedFile = workspace.writeFeed(options.startupEntries, GenerateFeed(options.startupEntries));
    Server server(feedFile, 0);
    Server slowServer(feedFile, options.feedDelayMs);
    const QByteArray listed = "shown " + QByteArray::number(options.startupEntries);
    const QString entries = QString::number(options.startupEntries);
    const auto ours = [&] {
        return timedStart(QStringLiteral("tovrel_bench_startup"), {server.host(), entries}, workspace, listed, true);
    };
    const auto slow = [&] {
        return timedStart(QStringLiteral("tovrel_bench_startup"), {slowServer.host(), entries}, workspace, listed,
                          true);
    };
    const auto widgets = [&] {
        return timedStart(QStringLiteral("tovrel_bench_widgets"), {entries}, workspace, "shown", false);
    };
    const auto bare = [&] {
        return timedStart(QStringLiteral("tovrel_bench_minimal"), {QStringLiteral("http://%1/").arg(server.host())},
                          workspace, "shown", true);
    };

    ours();
    slow();
    widgets();
    bare();
    StartupResult result;
    for (int round = 0; round < options.rounds; ++round) {
        Started started[4]{};
        // Each round starts with another program, so that none always
        // follows the same one.
        for (int turn = 0; turn < 4; ++turn) {
            const int which = (round + turn) % 4;
            started[which] = which == 0 ? ours() : which == 1 ? widgets() : which == 2 ? bare() : slow();
        }
        if (started[3].shown < options.feedDelayMs)
            throw std::runtime_error("the window with the slow feed was shown before the feed could answer");
        result.ours.push_back(started[0].shown);
        result.widgets.push_back(started[1].shown);
        result.bare.push_back(started[2].shown);
        result.slow.push_back(started[3].shown);
        result.oursOverWidgets.push_back(started[0].shown / started[1].shown);
        result.oursOverBare.push_back(started[0].shown / started[2].shown);
        result.slowOverDelayedWidgets.push_back(started[3].shown / (options.feedDelayMs + started[1].shown));
        result.oursHome.push_back(started[0].home);
        result.bareHome.push_back(started[2].home);
        result.slowHome.push_back(started[3].home);
    }
    slowServer.finish();
    server.finish();
    return result;
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

void printHeader(const Options &options)
{
    std::printf("Quenlar Tovrel benchmark: Qt %s, libxml2 %s, pugixml %d.%d; %d processors; display %s; "
                "load average %s\n",
                qVersion(), LIBXML_DOTTED_VERSION, PUGIXML_VERSION / 1000, PUGIXML_VERSION % 1000 / 10,
                QThread::idealThreadCount(), qgetenv("DISPLAY").constData(), loadAverage().constData());
    std::printf(
        "Feeds of %s entries; %d repetitions, %d fresh windows for memory, %d start-up rounds, each "
        "after a warm-up.\n",
        [&] {
            QStringList sizes;
            for (int size : options.sizes)
                sizes << QString::number(size);
            return sizes.join(QLatin1Char(',')).toStdString();
        }()
            .c_str(),
        options.repetitions, options.memoryRuns, options.rounds);
    std::printf("Every figure is min / median / max. A ratio is taken for each pair of runs made one after the "
                "other,\nthen summed up the same way. A goal is met when the median meets it.\n");
}

std::string count(int entries)
{
    return std::to_string(entries);
}

void printListing(const QList<SizeResult> &results)
{
    Report::Table table("1. Listing a feed: four floors on the same bytes, each in turns with ours",
                        {"entries", "feed MB", "run", "ms", "ours/this", "goal"});
    for (const SizeResult &size : results) {
        table.Row({count(size.entries), Report::Number(size.fileMB, 1), "ours", Report::Spread(size.ours, 1)});
        for (const SizeResult::FloorRuns &runs : size.floors) {
            // The goal is set against the streaming reader, at 10 000 entries and more.
            const bool goal = runs.floor == Floor::LibxmlReader && size.entries >= 10000;
            table.Row({"", "", FloorName(runs.floor), Report::Spread(runs.ms, 1), Report::Spread(runs.ratios, 2),
                       goal ? Report::Goal(Median(runs.ratios), 1.5, "") : ""});
        }
    }
    table.Print({
        "ours: the real window's ListDefaultFeed() in its own process: the document fetched from a server",
        "  process on 127.0.0.1 (which serves it from memory) and parsed, the blog record, the caption and",
        "  the entry list ListBox1 filled. Timed inside the window process around the call.",
        "read file: reading the same feed file into memory (it is in the page cache); no parse at all.",
        "libxml2 DOM: xmlReadIO fed the bytes a window at a time as the program feeds them, with the",
        "  program's options NOENT|NONET|NOBLANKS, then a walk copying each item's title, link,",
        "  description and pubDate into strings of its own, then xmlFreeDoc.",
        "xmlTextReader: libxml2's streaming reader over the bytes, copying the same four texts; no tree.",
        "pugixml: pugixml's in-place parse of the bytes, the same walk and copies.",
        "The floors run in the driver process, ours in the window process. Each floor run is followed by",
        "one of ours; ours/this is the ratio within each such pair. The ours row sums up all its runs.",
        "Both run on a warm heap: the window process keeps what a listing frees for the next, and the",
        "driver keeps what it frees too (glibc's mmap and trimming off); otherwise every floor run would",
        "fault in its memory anew, which on this kind of virtual machine costs more than the parse.",
    });
}

void printFill(const QList<SizeResult> &results)
{
    Report::Table table("2. Filling and emptying the entry list (ListBox1 of the real window)",
                        {"entries", "fill ms", "fill+paint ms", "replace ms", "clear ms", "clear+paint ms", "goal"});
    for (const SizeResult &size : results) {
        const bool goal = size.entries >= 100000;
        table.Row({count(size.entries), Report::Spread(size.fill, 3), Report::Spread(size.fillPainted, 3),
                   Report::Spread(size.replace, 3), Report::Spread(size.clear, 3), Report::Spread(size.clearPainted, 3),
                   goal ? "fill " + Report::Goal(Median(size.fill), 1, " ms") + ", clear "
                           + Report::Goal(Median(size.clear), 1, " ms")
                        : ""});
    }
    table.Print({
        "fill: ListBox1->setLines() of one fresh line per entry into the empty list, the call alone.",
        "fill+paint: the same, to the end of a synchronous repaint of the list's viewport that follows",
        "  (the list's layout and the lines in view drawn).",
        "replace: setLines() over a full list of as many lines, as a listing over a listing does.",
        "clear: ListBox1->clear() of the full list, the call alone; clear+paint: to the repaint's end.",
        "Timed inside the window process; the listing's own lines are put back after.",
    });
}

void printDisplay(const QList<SizeResult> &results)
{
    Report::Table table("3. Showing an entry: from the click on its line to the body's first frame",
                        {"entries", "handler ms", "first frame ms", "one look ms", "goal"});
    for (const SizeResult &size : results)
        table.Row({count(size.entries), Report::Spread(size.handler, 2), Report::Spread(size.firstFrame, 1),
                   Report::Spread(size.look, 2), "first frame " + Report::Goal(Median(size.firstFrame), 80, " ms")});
    table.Print({
        "Clicks (mouse press and release) on the first, middle and last line in turn, in the real window",
        "on the display with the browser engine running.",
        "handler: from the click to the end of ListBox1Click (labels, page file written, view pointed at it).",
        "first frame: from the click until the entry view (the engine's QWebEngineView) shows the body.",
        "  Each generated body gives its page a colour of its own, unlike the one on screen before; the",
        "  pixel at the view's (4, 4) is read back from the display server about every millisecond,",
        "  the event loop running in between, until it has that colour.",
        "one look: what one read-back costs; the first frame may be seen up to that much late.",
    });
}

void printMemory(const QList<SizeResult> &results)
{
    Report::Table started(
        "4. Memory (MiB) of fresh windows: once started",
        {"entries", "peak listed", "peak started", "RSS started", "PSS main", "PSS helpers (n)", "PSS all"});
    for (const SizeResult &size : results)
        started.Row({count(size.entries), Report::Spread(size.listedPeak, 0), Report::Spread(size.startPeak, 0),
                     Report::Spread(size.startRss, 0), Report::Spread(size.startMainPss, 0),
                     Report::Spread(size.startHelpersPss, 0) + " (" + Report::Number(Median(size.helpers), 0) + ")",
                     Report::Spread(size.startPss, 0)});
    started.Print({
        "peak listed: the window process's peak resident memory (VmHWM) once the window is created and the",
        "  default feed listed, before it is shown and before the browser engine is loaded.",
        "peak started, RSS started: VmHWM and VmRSS once the window is shown, the engine loaded and the",
        "  home page loaded.",
        "PSS (proportional set size, /proc/<pid>/smaps_rollup) at that point: of the window process (main),",
        "  of all the processes it started and theirs (helpers: the browser engine's QtWebEngineProcess",
        "  processes, how many in brackets), and of both together (all).",
    });

    Report::Table relisted(
        "   ... and after re-listing twice",
        {"entries", "peak re-listed", "PSS all re-listed", "re-listed/listed", "", "re-listed/started", ""});
    for (const SizeResult &size : results) {
        const bool goal = size.entries >= 100000;
        relisted.Row(
            {count(size.entries), Report::Spread(size.relistPeak, 0), Report::Spread(size.relistPss, 0),
             Report::Spread(size.relistOverListed, 2), goal ? Report::Goal(Median(size.relistOverListed), 1.5, "") : "",
             Report::Spread(size.relistOverStart, 2), goal ? Report::Goal(Median(size.relistOverStart), 1.5, "") : ""});
    }
    std::vector<std::string> legend{
        "peak re-listed, PSS all re-listed: VmHWM and the PSS of all processes after ListDefaultFeed()",
        "  twice more on the same started window.",
        "re-listed/listed, re-listed/started: that peak over the peak after the first listing, as VmHWM",
        "  stood before the engine was loaded and once started; a ratio per window.",
    };
    const SizeResult &small = results.front();
    const SizeResult &large = results.back();
    if (large.entries > small.entries) {
        const double entries = large.entries - small.entries;
        const auto perEntry = [&](const std::vector<double> &from, const std::vector<double> &to) {
            return (Median(to) - Median(from)) * kMiB / entries;
        };
        const double feedBytes = (large.fileMB - small.fileMB) * kMB / entries;
        legend.push_back("Per entry, once started, the growth of the medians from " + count(small.entries) + " to "
                         + count(large.entries) + " entries:");
        legend.push_back("  RSS " + Report::Number(perEntry(small.startRss, large.startRss), 0)
                         + " bytes, PSS of all processes " + Report::Number(perEntry(small.startPss, large.startPss), 0)
                         + " bytes; the feed has " + Report::Number(feedBytes, 0)
                         + " bytes an entry (RSS growth / feed bytes "
                         + Report::Number(perEntry(small.startRss, large.startRss) / feedBytes, 1) + ").");
    }
    relisted.Print(legend);
}

void printStartup(const StartupResult &startup, const Options &options)
{
    Report::Table shown("5. Start-up on the display: from process start to the window on screen",
                        {"program", "shown ms", "home page loaded ms"});
    shown.Row({"ours (" + count(options.startupEntries) + " entries listed)", Report::Spread(startup.ours, 0),
               Report::Spread(startup.oursHome, 0)});
    shown.Row({"(a) widgets-only window", Report::Spread(startup.widgets, 0), ""});
    shown.Row(
        {"(b) bare window, two QWebEngineViews", Report::Spread(startup.bare, 0), Report::Spread(startup.bareHome, 0)});
    shown.Row({"ours, feed answering after " + count(options.feedDelayMs) + " ms", Report::Spread(startup.slow, 0),
               Report::Spread(startup.slowHome, 0)});
    shown.Print({});

    Report::Table ratios("", {"ratio", "per round", "goal"});
    ratios.Row({"ours / (a)", Report::Spread(startup.oursOverWidgets, 2),
                Report::Goal(Median(startup.oursOverWidgets), 1.5, "")});
    ratios.Row({"ours / (b)", Report::Spread(startup.oursOverBare, 2), ""});
    ratios.Row({"ours with the slow feed / (delay + (a))", Report::Spread(startup.slowOverDelayedWidgets, 2),
                Report::Goal(Median(startup.slowOverDelayedWidgets), 1.1, "")});
    ratios.Print({
        "Each program is a fresh process on the display (Xvfb), started by the driver, which times from",
        "just before it starts the process to the program's line saying its window is on screen: the",
        "window system has exposed it and its first frame is drawn and sent (Qt draws every widget of a",
        "frame and sends it in one go; the line is queued from the window's first paint event). The four",
        "programs take turns, each round starting with the next; a ratio is taken within a round.",
        "ours: what the program entry does (application set-up, single-instance claim, TForm1 created,",
        "  which lists the default feed, shown, the engine started once drawn), with settings pointing at",
        "  a bench server for the default feed and the home page.",
        "(a) a plain QWidget of the same size, place, font and controls, its entry list holding as many",
        "  lines, two empty QWidgets where the browser views go; it links Qt Widgets only.",
        "(b) a window of the same size with two QWebEngineViews, the lower loading the same home page.",
        "ours with the slow feed: the default feed answers after the delay; against the delay plus (a).",
        "home page loaded: when the lower view's page has loaded (the engine is ready), for information.",
    });
}

} // namespace

// The floors run again and again in this process, as the listing does in
// the window's. The window's heap keeps the memory a listing frees for the
// next one; glibc would hand this process's back to the system after each
// floor run (blocks of a feed's size are mapped and unmapped), and every
// run would fault it in anew, which on a virtual machine costs more than the
// parse. So this process keeps what it frees, as the window's does.
void keepFreedMemory()
{
    if (mallopt(M_MMAP_MAX, 0) != 1 || mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max()) != 1)
        throw std::runtime_error("cannot keep freed memory");
}

int RunDriver()
{
    try {
        keepFreedMemory();
        const Options options = parseOptions();
        const Workspace workspace;
        printHeader(options);
        std::fflush(stdout);
        QList<SizeResult> results;
        for (int entries : options.sizes)
            results << measureFeed(entries, options, workspace);
        const StartupResult startup = measureStartup(options, workspace);
        printListing(results);
        printFill(results);
        printDisplay(results);
        printMemory(results);
        printStartup(startup, options);
        std::printf("\nLoad average at the end: %s\n", loadAverage().constData());
        return 0;
    } catch (const std::exception &error) {
        std::fflush(stdout);
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
