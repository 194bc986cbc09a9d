#include "bench/MapWatcher.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace Tovrel {

namespace {

// What a message to the reader thread asks.
constexpr uint32_t kSync = 1;
constexpr uint32_t kStop = 2;

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

double Since(std::chrono::steady_clock::time_point begun)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
}

} // namespace

MapWatcher::MapWatcher() : connection_(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        throw std::runtime_error("cannot connect to the display to count the windows' maps");
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &events);
    // Never mapped: only the benchmark's messages to itself go to it.
    marker_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, marker_, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "_NET_WM_PID";
    const Owned<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr),
        &std::free);
    if (!atom) {
        xcb_disconnect(connection_);
        throw std::runtime_error("the display does not answer");
    }
    processAtom_ = atom->atom;
    begun_ = std::chrono::steady_clock::now();
    reader_ = std::thread([this] { readEvents(); });
}

MapWatcher::~MapWatcher()
{
    sendToReader(kStop, 0);
    reader_.join();
    xcb_disconnect(connection_);
}

void MapWatcher::begin()
{
    const std::lock_guard lock(mutex_);
    seen_.clear();
    processes_.clear();
    begun_ = std::chrono::steady_clock::now();
}

WindowMaps MapWatcher::mapsOf(qint64 pid)
{
    std::unique_lock lock(mutex_);
    const uint32_t sync = ++syncsSent_;
    lock.unlock();
    sendToReader(kSync, sync);
    lock.lock();
    if (!syncedChanged_.wait_for(lock, std::chrono::seconds(30), [&] { return syncsSeen_ >= sync; }))
        throw std::runtime_error("the display did not pass on the benchmark's own message");
    WindowMaps maps;
    std::set<xcb_window_t> windows;
    std::set<xcb_window_t> mapped;
    std::optional<double> unseenSince;
    for (const Seen &event : seen_) {
        if (event.pid != pid)
            continue;
        if (!event.mapped) {
            ++maps.unmaps;
            if (mapped.erase(event.window) && mapped.empty())
                unseenSince = event.ms;
            continue;
        }
        if (maps.maps++ == 0)
            maps.firstMapMs = event.ms;
        windows.insert(event.window);
        mapped.insert(event.window);
        if (unseenSince)
            maps.unseenMs = std::max(maps.unseenMs, event.ms - *std::exchange(unseenSince, std::nullopt));
    }
    if (unseenSince)
        maps.unseenMs = std::max(maps.unseenMs, Since(begun_) - *unseenSince);
    maps.windows = int(windows.size());
    return maps;
}

void MapWatcher::readEvents()
{
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection_)) {
        const Owned<xcb_generic_event_t> owned(event, &std::free);
        // A client withdrawing its window also sends the root an unmap of
        // its own (as ICCCM asks); only the server's own events count.
        const bool sent = event->response_type & 0x80;
        if (sent && (event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            continue;
        switch (event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY:
            if (const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event); !map->override_redirect)
                seen(map->window, true);
            break;
        case XCB_UNMAP_NOTIFY: seen(reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window, false); break;
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (message->window != marker_)
                break;
            if (message->data.data32[0] == kStop)
                return;
            const std::lock_guard lock(mutex_);
            syncsSeen_ = message->data.data32[1];
            syncedChanged_.notify_all();
            break;
        }
        default: break;
        }
    }
}

void MapWatcher::seen(xcb_window_t window, bool mapped)
{
    const auto at = std::chrono::steady_clock::now();
    // Asked at once: the window may be gone soon after.
    const qint64 pid = mapped ? processOf(window) : 0;
    const std::lock_guard lock(mutex_);
    if (mapped)
        processes_[window] = pid;
    // An unmap counts for the windows seen mapped since begin() only.
    const auto known = processes_.find(window);
    if (known == processes_.end())
        return;
    seen_.push_back({mapped, window, known->second, std::chrono::duration<double, std::milli>(at - begun_).count()});
}

qint64 MapWatcher::processOf(xcb_window_t window)
{
    const Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, processAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
}

void MapWatcher::sendToReader(uint32_t what, uint32_t value)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = marker_;
    message.type = XCB_ATOM_INTEGER;
    message.data.data32[0] = what;
    message.data.data32[1] = value;
    // Without an event mask the event goes to the window's maker: this
    // client, after every event the server made before it.
    xcb_send_event(connection_, 0, marker_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(connection_);
}

} // namespace Tovrel
