// A helper of store_kill_test: records one batch of new entries after
// another into the store at FILE until it is killed. Batch n goes to the
// feed ROUND/feed-(n % 3) and holds BatchSize(n) entries keyed
// "ROUND/n/i". Prints "recording n" before and "recorded n" once it is
// written (a batch of many entries is written on the archive's thread), so
// the test knows where the kill landed.
//
//   store_loop FILE ROUND

#include "StoreLoop.h"
#include "store/EntryStore.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    using namespace Tovrel;
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: store_loop FILE ROUND\n");
        return 2;
    }
    const QString round = QString::fromLocal8Bit(argv[2]);
    EntryStore store(QString::fromLocal8Bit(argv[1]));
    for (int n = 0; store.available(); ++n) {
        QList<SeenEntry> batch;
        for (int i = 0; i < BatchSize(n); ++i)
            batch.append({BatchKey(round, n, i), QStringLiteral("第%1批的第%2篇日志").arg(n).arg(i)});
        std::printf("recording %d\n", n);
        std::fflush(stdout);
        store.record(BatchFeed(round, n), batch);
        if (!store.finishArchiving() || !store.available())
            break;
        std::printf("recorded %d\n", n);
        std::fflush(stdout);
    }
    // A store that gave up says why; an archive that did not finish in time
    // does not.
    const std::optional<Error> problem = store.takeProblem();
    std::fprintf(stderr, "%s\n", problem ? qPrintable(problem->message()) : "the archive did not finish writing");
    return 1;
}
