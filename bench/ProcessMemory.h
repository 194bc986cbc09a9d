#pragma once

#include <QtGlobal>

namespace Tovrel {

// A process's resident memory as the kernel counts it (/proc/<pid>/status),
// in KiB: the peak so far (VmHWM) and the present size (VmRSS).
struct ResidentMemory {
    qint64 peakKiB = 0;
    qint64 residentKiB = 0;
};

// Of the process pid, or of this one when pid is 0. Throws when the process
// is gone.
ResidentMemory ResidentMemoryOf(qint64 pid = 0);

} // namespace Tovrel
