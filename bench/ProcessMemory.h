#pragma once

#include <QtGlobal>

// The process's own accounting of its resident memory (/proc/self/status),
// in KiB: the peak so far (VmHWM) and the present size (VmRSS).
qint64 PeakResidentKiB();
qint64 ResidentKiB();

// The proportional set size (PSS) of a process and of all the processes
// it started, theirs and so on (the browser engine's helpers), in KiB: the
// memory they hold, each shared page counted once across all processes that
// map it. From /proc/<pid>/smaps_rollup.
struct ProcessTreeMemory {
    qint64 mainPssKiB = 0;
    qint64 helpersPssKiB = 0;
    int helpers = 0;

    qint64 totalPssKiB() const { return mainPssKiB + helpersPssKiB; }
};
ProcessTreeMemory ProcessTreePss(qint64 pid);
