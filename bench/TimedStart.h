#pragma once

#include "bench/MapWatcher.h"

#include <QString>
#include <cmath>
#include <optional>

namespace Tovrel {

// A start of the program as the start-up figures take it
// (tovrel_bench_startup, StartupMain.cpp), or of their floor, a plain
// window of the same controls (tovrel_bench_plain_window, PlainWindowMain.cpp).
struct StartUp {
    QString host; // none for the plain window
    int entries = 0;
    bool engine = false;
    QString folder{};               // where it runs; the benchmark's working folder when empty
    std::optional<QString> store{}; // its read-state store; none when not given
    bool plainWindow = false;
    // Started as a screen reader finds it on the desktop's accessibility bus.
    bool screenReader = false;
};

struct Started {
    double shown = 0;
    double home = NAN; // NAN without the engine
    WindowMaps maps;   // up to the program's last line
};

// Times a fresh start-up program from just before its process starts to
// its line saying the window is on screen and, with the engine, to its line
// saying the home page has loaded; the watcher counts its windows' maps
// meanwhile.
Started TimedStart(const StartUp &startUp, MapWatcher &watcher);

} // namespace Tovrel
