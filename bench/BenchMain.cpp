// The benchmark's program. Without arguments it is the driver, which
// generates the feeds, measures the floors itself and starts the processes
// below; with --serve or --window it is one of those processes.
//
//   tovrel_bench [--sizes LIST] [--repetitions N] [--rounds N] [--startup-entries N]
//                [--memory-runs N] [--feed-delay MS]
//   tovrel_bench --serve FEED_FILE FEED_DELAY_MS
//   tovrel_bench --window HOST:PORT ENTRIES

#include "app/ApplicationSetup.h"
#include "bench/Driver.h"
#include "bench/FeedServer.h"
#include "bench/WindowChild.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--window" && argc == 4) {
        Tovrel::PrepareApplication();
        QApplication application(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("tovrel-bench"));
        return RunWindowChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QCoreApplication application(argc, argv);
    if (mode == "--serve" && argc == 4)
        return RunFeedServer(QString::fromLocal8Bit(argv[2]), std::chrono::milliseconds(QByteArray(argv[3]).toInt()));
    return RunDriver();
}
