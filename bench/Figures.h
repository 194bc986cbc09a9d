#pragma once

#include "bench/Bench.h"

namespace Tovrel {

// One figure of the benchmark: it measures with what the bench gives,
// prints its tables once done, and throws when a measurement cannot be
// taken. A new figure is a function here, its file, and a line below.
struct Figure {
    const char *name;
    void (*measure)(Bench &bench);
};

void MeasureListing(Bench &bench);
void MeasureFetch(Bench &bench);
void MeasureMemory(Bench &bench);
void MeasureEntryDisplay(Bench &bench);
void MeasureStartup(Bench &bench);
void MeasureStoreListing(Bench &bench);
void MeasureStoreStartup(Bench &bench);
void MeasureCheck(Bench &bench);
void MeasureManyUsersCheck(Bench &bench);
void MeasureConditionalCheck(Bench &bench);
// The store's own figures, by tovrel_store_figures.
void MeasureStoreMarks(Bench &bench);
void MeasureStoreRecording(Bench &bench);
void MeasureStoreLateness(Bench &bench);
void MeasureStoreGrowth(Bench &bench);
void MeasureStoreArchive(Bench &bench);

inline constexpr Figure kFigures[] = {
    {"listing", MeasureListing},
    {"fetch", MeasureFetch},
    {"memory", MeasureMemory},
    {"display", MeasureEntryDisplay},
    {"startup", MeasureStartup},
    {"store-listing", MeasureStoreListing},
    {"store-startup", MeasureStoreStartup},
    {"check", MeasureCheck},
    {"check-304", MeasureConditionalCheck},
    {"check-many", MeasureManyUsersCheck},
    {"store-marks", MeasureStoreMarks},
    {"store-recording", MeasureStoreRecording},
    {"store-lateness", MeasureStoreLateness},
    {"store-growth", MeasureStoreGrowth},
    {"store-archive", MeasureStoreArchive},
};

} // namespace Tovrel
