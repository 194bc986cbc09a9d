#include "core/CurlMulti.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <vector>

namespace Tovrel {

// The notifiers of one socket libcurl waits on; libcurl keeps a pointer to
// it with the socket.
// libcurl drops a socket from within the notifier's own signal, so the
// notifiers are switched off there and deleted once the signal is over.
struct CurlMulti::SocketWatch {
    QSocketNotifier *read;
    QSocketNotifier *write;

    ~SocketWatch()
    {
        for (QSocketNotifier *notifier : {read, write}) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
};

CurlMulti &CurlMulti::instance()
{
    static CurlMulti *multi = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        auto *made = new CurlMulti;
        // Ends with the application, before the objects libcurl still
        // reaches are gone.
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return *multi;
}

CurlMulti::CurlMulti() : multi_(curl_multi_init())
{
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::socketChanged);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::timerChanged);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti()
{
    for (auto transfer = transfers_.keyBegin(); transfer != transfers_.keyEnd(); ++transfer)
        curl_multi_remove_handle(multi_, *transfer);
    curl_multi_cleanup(multi_);
}

void CurlMulti::start(CURL *easy, std::function<void(CURLcode)> done)
{
    transfers_.insert(easy, std::move(done));
    curl_multi_add_handle(multi_, easy);
    // libcurl asks to be called back at once for a transfer added, and its
    // timer would wait for the event loop's next turn: the transfer starts
    // here instead, and reaches the network before this returns. A request
    // started as another ends (the next of a check's) loses no turn. What
    // ended meanwhile, this transfer or another, is reported from the event
    // loop, as always.
    int running = 0;
    curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    QMetaObject::invokeMethod(this, &CurlMulti::reportFinished, Qt::QueuedConnection);
}

void CurlMulti::stop(CURL *easy)
{
    if (transfers_.remove(easy))
        curl_multi_remove_handle(multi_, easy);
}

int CurlMulti::socketChanged(CURL *, curl_socket_t socket, int what, void *multi, void *watch)
{
    static_cast<CurlMulti *>(multi)->watch(socket, what, static_cast<SocketWatch *>(watch));
    return 0;
}

int CurlMulti::timerChanged(CURLM *, long milliseconds, void *multi)
{
    auto &self = *static_cast<CurlMulti *>(multi);
    // libcurl is not to be called back from within this callback: even a
    // timeout of 0 waits for the event loop.
    if (milliseconds < 0)
        self.timer_.stop();
    else
        self.timer_.start(int(std::min<long>(milliseconds, 24L * 3600 * 1000)));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what, SocketWatch *existing)
{
    if (what == CURL_POLL_REMOVE) {
        delete existing;
        curl_multi_assign(multi_, socket, nullptr);
        return;
    }
    SocketWatch *watch = existing;
    if (!watch) {
        watch = new SocketWatch{new QSocketNotifier(socket, QSocketNotifier::Read),
                                new QSocketNotifier(socket, QSocketNotifier::Write)};
        connect(watch->read, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_IN); });
        connect(watch->write, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_OUT); });
        curl_multi_assign(multi_, socket, watch);
    }
    watch->read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch->write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(multi_, socket, events, &running);
    reportFinished();
}

void CurlMulti::reportFinished()
{
    // Gathered first: a transfer's done may start or stop others.
    std::vector<std::pair<CURL *, CURLcode>> finished;
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE)
            finished.emplace_back(message->easy_handle, message->data.result);
    }
    for (const auto &[easy, result] : finished) {
        const auto transfer = transfers_.find(easy);
        if (transfer == transfers_.end())
            continue;
        const std::function<void(CURLcode)> done = std::move(*transfer);
        transfers_.erase(transfer);
        curl_multi_remove_handle(multi_, easy);
        done(result);
    }
}

} // namespace Tovrel
