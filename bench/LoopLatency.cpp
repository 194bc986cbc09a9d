#include "bench/LoopLatency.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace Tovrel {

std::optional<std::vector<double>> LatenessUntil(const std::function<bool()> &done, std::chrono::milliseconds patience)
{
    std::vector<double> lateness;
    bool patient = true;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kLatencyTick);
    QElapsedTimer since;
    qint64 lastNs = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 nowNs = since.nsecsElapsed();
        lateness.push_back(std::max(0.0, double(nowNs - lastNs) / 1e6 - double(kLatencyTick.count())));
        lastNs = nowNs;
        if (done()) {
            loop.quit();
        } else if (nowNs / 1000000 > patience.count()) {
            patient = false;
            loop.quit();
        }
    });
    since.start();
    tick.start();
    loop.exec();
    if (!patient)
        return std::nullopt;
    return lateness;
}

} // namespace Tovrel
