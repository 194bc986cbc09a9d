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

// Sets the peak of process pid back to its present size (5 written to
// /proc/<pid>/clear_refs), so that the peak read next is that of what the
// process does from now on. Throws when the kernel does not allow it.
void ResetPeakMemory(qint64 pid);

} // namespace Tovrel
