// The benchmark's program. Without a role it is the driver: it generates
// the feeds, measures each figure (Figures.h) with the processes it starts,
// and prints their tables; the exit status is not 0 when a measurement
// could not be taken. The processes it starts are this program in a role:
//
//   tovrel_bench [--figures LIST] [--sizes LIST] [--repetitions N] [--rounds N]
//   tovrel_bench --serve FEED_FILE DELAY_MS [ETAG]   a feed server (Bench.h)
//   tovrel_bench --window HOST:PORT ENTRIES engine|no-engine [STORE]   (WindowChild.h)

#include "app/ApplicationSetup.h"
#include "bench/Figures.h"
#include "bench/WindowChild.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <libxml/xmlversion.h>
#include <stdexcept>

namespace Tovrel {

namespace {

struct DriverOptions {
    BenchOptions bench;
    QStringList figures;
};

DriverOptions ParseOptions()
{
    QStringList names;
    for (const Figure &figure : kFigures)
        names << QString::fromLatin1(figure.name);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the program's figures beside their floors and goals."));
    parser.addHelpOption();
    const QCommandLineOption figures(QStringLiteral("figures"), QStringLiteral("The figures to measure."),
                                     QStringLiteral("list"), names.join(QLatin1Char(',')));
    const QCommandLineOption sizes(QStringLiteral("sizes"), QStringLiteral("Entries of each feed."),
                                   QStringLiteral("list"), QStringLiteral("1000,10000,100000"));
    const QCommandLineOption repetitions(QStringLiteral("repetitions"), QStringLiteral("Timed turns (at least 5)."),
                                         QStringLiteral("count"), QStringLiteral("5"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Start-up rounds (at least 5)."),
                                    QStringLiteral("count"), QStringLiteral("9"));
    parser.addOptions({figures, sizes, repetitions, rounds});
    parser.process(*QCoreApplication::instance());

    DriverOptions options{{{}, parser.value(repetitions).toInt(), parser.value(rounds).toInt()},
                          parser.value(figures).split(QLatin1Char(','))};
    for (const QString &size : parser.value(sizes).split(QLatin1Char(',')))
        options.bench.sizes << size.toInt();
    std::sort(options.bench.sizes.begin(), options.bench.sizes.end());
    for (const QString &name : options.figures)
        if (!names.contains(name))
            throw std::runtime_error("no figure " + name.toStdString()
                                     + "; the figures: " + names.join(QLatin1Char(',')).toStdString());
    if (options.bench.repetitions < 5 || options.bench.rounds < 5 || options.bench.sizes.front() < 3)
        throw std::runtime_error("at least 5 repetitions and rounds, and 3 entries a feed");
    return options;
}

int RunDriver()
{
    try {
        const DriverOptions options = ParseOptions();
        std::printf("Quenlar Tovrel benchmark: Qt %s, libxml2 %s; %d processors; display %s; load average %s\n",
                    qVersion(), LIBXML_DOTTED_VERSION, QThread::idealThreadCount(), qgetenv("DISPLAY").constData(),
                    LoadAverage().constData());
        std::printf("Every figure is min / median / max over %d repetitions or rounds, after a warm-up. A ratio "
                    "is taken\nfor each pair of runs made one after the other, then summed up the same way. A goal "
                    "is met when\nthe median meets it.\n",
                    options.bench.repetitions);
        std::fflush(stdout);
        Bench bench(options.bench);
        for (const Figure &figure : kFigures) {
            if (!options.figures.contains(QLatin1String(figure.name)))
                continue;
            std::fprintf(stderr, "measuring %s\n", figure.name);
            figure.measure(bench);
        }
        std::printf("\nLoad average at the end: %s\n", LoadAverage().constData());
        return 0;
    } catch (const std::exception &error) {
        std::fflush(stdout);
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
}

} // namespace

} // namespace Tovrel

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    const QByteArray role = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (role == "--window" && (argc == 5 || argc == 6)) {
        PrepareApplication();
        QApplication application(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("tovrel-bench"));
        const std::optional<QString> store = argc == 6 ? std::optional(QString::fromLocal8Bit(argv[5])) : std::nullopt;
        return RunWindowChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                              QByteArray(argv[4]) == "engine", store);
    }
    QCoreApplication application(argc, argv);
    if (role == "--serve" && (argc == 4 || argc == 5))
        return RunFeedServer(QString::fromLocal8Bit(argv[2]), std::chrono::milliseconds(QByteArray(argv[3]).toInt()),
                             argc == 5 ? QByteArray(argv[4]) : QByteArray());
    return RunDriver();
}
