#include "bench/TimedStart.h"

#include "bench/Bench.h"

#include <stdexcept>

namespace Tovrel {

Started TimedStart(const StartUp &startUp, MapWatcher &watcher)
{
    QString program = QStringLiteral("tovrel_bench_plain_window");
    QStringList arguments{QString::number(startUp.entries)};
    if (!startUp.plainWindow) {
        program = QStringLiteral("tovrel_bench_startup");
        arguments.prepend(startUp.host);
        arguments << (startUp.engine ? QStringLiteral("engine") : QStringLiteral("no-engine"));
        if (startUp.store)
            arguments << *startUp.store;
    }
    watcher.begin();
    QElapsedTimer timer;
    timer.start();
    // Qt tells the accessibility bus of the program's windows, as it does
    // once a screen reader runs, whatever the bus says of screen readers.
    const QStringList environment =
        startUp.screenReader ? QStringList{QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")} : QStringList();
    ChildProcess child(BenchProgram(program), arguments, startUp.folder, environment);
    Started started;
    const QByteArray shown = child.readLine(60000);
    started.shown = MillisecondsSince(timer);
    if (shown != "shown " + QByteArray::number(startUp.entries))
        throw std::runtime_error("the start-up program answered " + shown.toStdString());
    if (startUp.engine) {
        const QByteArray home = child.readLine(60000);
        started.home = MillisecondsSince(timer);
        if (home != "home ok")
            throw std::runtime_error("the start-up program answered " + home.toStdString());
    }
    started.maps = watcher.mapsOf(child.processId());
    child.finish();
    return started;
}

} // namespace Tovrel
