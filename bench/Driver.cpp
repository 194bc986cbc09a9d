#include "bench/Driver.h"

#include "bench/ChildProcess.h"
#include "bench/FeedGenerator.h"
#include "bench/Floors.h"
#include "bench/Median.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <libxml/xmlversion.h>
#include <stdexcept>

namespace {

struct Options {
    QList<int> sizes;
    int repetitions;
    int rounds;
    int startupEntries;
};

struct Row {
    int entries;
    double fileMB;
    double floorMs;
    double oursMs;
    double displayMs;
    double peakMB;
};

constexpr double kMB = 1e6;

Options parseOptions()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists generated feeds with the program's own window and compares it with libxml2's bare parse and walk."));
    parser.addHelpOption();
    const QCommandLineOption sizes(QStringLiteral("sizes"), QStringLiteral("Entries of each feed, comma-separated."),
                                   QStringLiteral("list"), QStringLiteral("1000,10000,100000"));
    const QCommandLineOption repetitions(QStringLiteral("repetitions"),
                                         QStringLiteral("Timed repetitions after the warm-up (at least 5)."),
                                         QStringLiteral("count"), QStringLiteral("5"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Start-up rounds of each program."),
                                    QStringLiteral("count"), QStringLiteral("9"));
    // A site's feed carries its latest entries, a few dozen at most.
    const QCommandLineOption startupEntries(QStringLiteral("startup-entries"),
                                            QStringLiteral("Entries of the default feed listed at start-up."),
                                            QStringLiteral("count"), QStringLiteral("20"));
    parser.addOptions({sizes, repetitions, rounds, startupEntries});
    parser.process(*QCoreApplication::instance());

    Options options{
        {}, parser.value(repetitions).toInt(), parser.value(rounds).toInt(), parser.value(startupEntries).toInt()};
    for (const QString &size : parser.value(sizes).split(QLatin1Char(','), Qt::SkipEmptyParts))
        options.sizes << size.toInt();
    if (options.repetitions < 5 || options.rounds < 1 || options.startupEntries < 0 || options.sizes.isEmpty()
        || std::any_of(options.sizes.begin(), options.sizes.end(), [](int n) { return n < 3; }))
        throw std::runtime_error("at least 5 repetitions, 1 round and 3 entries a feed");
    return options;
}

// The number after keyword in a child's answer.
double valueOf(const QByteArray &answer, const QByteArray &keyword)
{
    if (!answer.startsWith(keyword + ' '))
        throw std::runtime_error("unexpected answer: " + answer.toStdString());
    return answer.mid(keyword.size() + 1).toDouble();
}

double timedFloor(const QByteArray &feed, int entries)
{
    QElapsedTimer timer;
    timer.start();
    if (ListWith(Floor::LibxmlDom, feed, {}) != entries)
        throw std::runtime_error("the floor walk missed entries");
    return double(timer.nsecsElapsed()) / 1e6;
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

    // Where the window runs: an empty watch list and nothing else.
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

Row measureFeed(int entries, const Options &options, const Workspace &workspace)
{
    const QByteArray feed = GenerateFeed(entries);
    std::fprintf(stderr, "feed of %d entries: %.1f MB\n", entries, double(feed.size()) / kMB);
    ChildProcess server(BenchProgram(QStringLiteral("tovrel_bench")),
                        {QStringLiteral("--serve"), workspace.writeFeed(entries, feed)});
    const QString host = QString::fromLatin1(server.readLine());
    ChildProcess window(BenchProgram(QStringLiteral("tovrel_bench")),
                        {QStringLiteral("--window"), host, QString::number(entries)}, workspace.workingDirectory());
    const double peakKiB = valueOf(window.readLine(), "ready");

    // The warm-up, then floor and ours in turns, so that a change of load on
    // the machine reaches both alike.
    timedFloor(feed, entries);
    valueOf(window.ask("list"), "listed");
    std::vector<double> floor, ours, display;
    for (int i = 0; i < options.repetitions; ++i) {
        floor.push_back(timedFloor(feed, entries));
        ours.push_back(valueOf(window.ask("list"), "listed"));
    }
    const int lines[] = {0, entries / 2, entries - 1};
    valueOf(window.ask("show " + QByteArray::number(lines[1])), "shown");
    for (int i = 0; i < options.repetitions; ++i)
        for (int line : lines)
            display.push_back(valueOf(window.ask("show " + QByteArray::number(line)), "shown"));
    window.finish();
    server.finish();
    return {entries, double(feed.size()) / kMB, Median(floor), Median(ours), Median(display), peakKiB * 1024 / kMB};
}

double timedStart(const QString &program, const QStringList &arguments, const Workspace &workspace,
                  const QByteArray &expected)
{
    QElapsedTimer timer;
    timer.start();
    ChildProcess child(BenchProgram(program), arguments, workspace.workingDirectory());
    const QByteArray shown = child.readLine();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    child.finish();
    if (shown != expected)
        throw std::runtime_error(program.toStdString() + " answered " + shown.toStdString());
    return elapsed;
}

void measureStartup(const Options &options, const Workspace &workspace)
{
    const QByteArray feed = GenerateFeed(options.startupEntries);
    ChildProcess server(BenchProgram(QStringLiteral("tovrel_bench")),
                        {QStringLiteral("--serve"), workspace.writeFeed(options.startupEntries, feed)});
    const QString host = QString::fromLatin1(server.readLine());
    const QByteArray listed = "shown " + QByteArray::number(options.startupEntries);
    const auto startTovrel = [&] {
        return timedStart(QStringLiteral("tovrel_bench_startup"), {host}, workspace, listed);
    };
    const auto startMinimal = [&] {
        return timedStart(QStringLiteral("tovrel_bench_minimal"), {}, workspace, "shown");
    };

    startTovrel();
    startMinimal();
    std::vector<double> tovrel, minimal;
    for (int round = 0; round < options.rounds; ++round) {
        if (round % 2 == 0) {
            tovrel.push_back(startTovrel());
            minimal.push_back(startMinimal());
        } else {
            minimal.push_back(startMinimal());
            tovrel.push_back(startTovrel());
        }
    }
    server.finish();

    std::printf("\nStart-up, from process start to the window shown (median of %d rounds, the two programs in "
                "turns, after one warm-up round):\n",
                options.rounds);
    const QByteArray mainWindow =
        "main window with the default feed (" + QByteArray::number(options.startupEntries) + " entries) listed";
    std::printf("  %-56s %8.1f ms\n", mainWindow.constData(), Median(tovrel));
    std::printf("  %-56s %8.1f ms\n", "bare window with two QWebEngineViews", Median(minimal));
    std::printf("  %-56s %8.2f\n", "ratio", Median(tovrel) / Median(minimal));
}

void printTable(const QList<Row> &rows, const Options &options)
{
    std::printf("Listing and display, median of %d repetitions after a warm-up (floor and ours in turns)\n",
                options.repetitions);
    std::printf("%8s %8s %9s %9s %11s %11s %12s %9s\n", "N", "file MB", "floor ms", "ours ms", "ours/floor",
                "display ms", "peak RSS MB", "RSS/file");
    for (const Row &row : rows)
        std::printf("%8d %8.1f %9.1f %9.1f %11.2f %11.2f %12.1f %9.2f\n", row.entries, row.fileMB, row.floorMs,
                    row.oursMs, row.oursMs / row.floorMs, row.displayMs, row.peakMB, row.peakMB / row.fileMB);
    std::printf("floor: libxml2 %s xmlReadMemory + walk + copy of the four texts + free, in this process.\n"
                "ours: the window's document load from 127.0.0.1 + the start-up listing into ListBox1.\n"
                "display: one selection of the first, middle or last line (labels, page file, view pointed at it).\n"
                "peak RSS: VmHWM of a fresh window process per feed, once it is shown with the feed listed.\n",
                LIBXML_DOTTED_VERSION);
    std::fflush(stdout);
}

} // namespace

int RunDriver()
{
    try {
        const Options options = parseOptions();
        const Workspace workspace;
        QList<Row> rows;
        for (int entries : options.sizes)
            rows << measureFeed(entries, options, workspace);
        printTable(rows, options);
        measureStartup(options, workspace);
        return 0;
    } catch (const std::exception &error) {
        std::fflush(stdout);
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}
