#pragma once

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace Tovrel {

// What the top-level windows of one process did on the display.
struct WindowMaps {
    int windows = 0; // mapped at least once
    int maps = 0;
    int unmaps = 0;
    double firstMapMs = 0; // from begin() to the first map; 0 without one
    // The longest time, after the first map, that none of its windows was
    // mapped (one withdrawn before the next one came): nothing of the
    // program was on screen then.
    double unseenMs = 0;
};

// A client of the display of the benchmark's own, told by the X server of
// every top-level window mapped or unmapped (SubstructureNotify on the root
// window, whose children the top-level windows are on a display without a
// window manager, as the benchmark's is). Menus and tooltips, which a
// window manager never sees either (override-redirect), are not counted.
// The events are read by a thread of its own as they come, so that each
// is timed when it arrives. Throws when there is no display.
class MapWatcher {
public:
    MapWatcher();
    ~MapWatcher();
    MapWatcher(const MapWatcher &) = delete;
    MapWatcher &operator=(const MapWatcher &) = delete;

    // Forgets what was seen, and starts the clock of the maps' times.
    void begin();
    // What the windows of process pid did since begin(), up to all the X
    // server has done so far: a process that has made its own round trip to
    // the server before telling the benchmark it is done has all of its
    // maps and unmaps counted.
    WindowMaps mapsOf(qint64 pid);

private:
    struct Seen {
        bool mapped;
        xcb_window_t window;
        qint64 pid;
        double ms;
    };

    void readEvents();
    void seen(xcb_window_t window, bool mapped);
    qint64 processOf(xcb_window_t window);
    // Sends a message to marker_ that the reader thread gets after every
    // event the server made before it.
    void sendToReader(uint32_t what, uint32_t value);

    xcb_connection_t *connection_;
    xcb_window_t marker_;
    xcb_atom_t processAtom_ = XCB_ATOM_NONE;
    std::mutex mutex_;
    std::condition_variable syncedChanged_;
    uint32_t syncsSent_ = 0;
    uint32_t syncsSeen_ = 0;
    std::chrono::steady_clock::time_point begun_;
    std::vector<Seen> seen_;
    std::map<xcb_window_t, qint64> processes_; // of the windows mapped
    std::thread reader_;
};

} // namespace Tovrel
