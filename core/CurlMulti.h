#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>
#include <curl/curl.h>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace Tovrel {

// libcurl's multi interface, driven by the Qt event loop of the main thread:
// libcurl names the sockets it waits on and when it next wants to be
// called, and socket notifiers and a timer call it back. Every transfer of
// the program runs here, so transfers go on side by side and share one
// cache of connections, each reused for the next request to its host.
class CurlMulti : public QObject {
public:
    // The program's one multi handle; it lives as long as the application
    // object.
    static CurlMulti &instance();

    // Adds a transfer and starts it: its connection is under way when this
    // returns. done is called once it has ended, with libcurl's result,
    // from the event loop and never from within a libcurl call. Never to be
    // called from a libcurl callback.
    void start(CURL *easy, std::function<void(CURLcode)> done);
    // Takes a transfer out without calling its done. Never to be called
    // from a libcurl callback.
    void stop(CURL *easy);

private:
    struct SocketWatch;

    CurlMulti();
    ~CurlMulti() override;

    static int socketChanged(CURL *easy, curl_socket_t socket, int what, void *multi, void *watch);
    static int timerChanged(CURLM *handle, long milliseconds, void *multi);
    void watch(curl_socket_t socket, int what, SocketWatch *existing);
    void act(curl_socket_t socket, int events);
    // Calls done for each transfer libcurl reports finished.
    void reportFinished();

    CURLM *multi_;
    QTimer timer_;
    QHash<CURL *, std::function<void(CURLcode)>> transfers_;
};

} // namespace Tovrel
