#pragma once

#include <QtGlobal>

// A port on 127.0.0.1 kept for a server that a test starts as a process of
// its own and must tell its port (nghttpd, the sample service): a socket
// bound to it with SO_REUSEADDR and never listened on, held as long as the
// object lives. Meanwhile the system gives the port to no one who binds
// port 0, as every other test server does, in this test or one beside it;
// and a server that binds it with SO_REUSEADDR, as Qt's servers and nghttpd
// do, can listen on it.
class ReservedPort {
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort &) = delete;
    ReservedPort &operator=(const ReservedPort &) = delete;

    quint16 number() const { return number_; }

private:
    int socket_ = -1;
    quint16 number_ = 0;
};
