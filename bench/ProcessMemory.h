#pragma once

#include <QtGlobal>

// The process's own accounting of its resident memory (/proc/self/status),
// in KiB: the peak so far (VmHWM) and the present size (VmRSS).
qint64 PeakResidentKiB();
qint64 ResidentKiB();
