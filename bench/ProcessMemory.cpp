#include "bench/ProcessMemory.h"

#include <QFile>
#include <stdexcept>
#include <string>

namespace Tovrel {

ResidentMemory ResidentMemoryOf(qint64 pid)
{
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the memory of process " + std::to_string(pid));
    // Lines of "Name:   value kB".
    const auto kib = [](const QByteArray &line) { return line.mid(6).trimmed().split(' ').value(0).toLongLong(); };
    ResidentMemory memory;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            memory.peakKiB = kib(line);
        else if (line.startsWith("VmRSS:"))
            memory.residentKiB = kib(line);
    }
    return memory;
}

void ResetPeakMemory(qint64 pid)
{
    QFile control(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (!control.open(QIODevice::WriteOnly) || control.write("5") != 1 || !control.flush())
        throw std::runtime_error("cannot reset the peak memory of process " + std::to_string(pid));
}

} // namespace Tovrel
