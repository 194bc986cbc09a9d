#include "bench/CurlFloor.h"

#include <QProcess>
#include <stdexcept>

namespace Tovrel {

double FetchWithCurl(const QString &address)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                QStringLiteral("%{time_total}"), address});
    if (!curl.waitForFinished(120000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        throw std::runtime_error("curl failed: " + curl.readAllStandardError().toStdString());
    bool isNumber = false;
    const double seconds = curl.readAllStandardOutput().trimmed().toDouble(&isNumber);
    if (!isNumber)
        throw std::runtime_error("curl did not say how long it took");
    return seconds * 1000;
}

} // namespace Tovrel
