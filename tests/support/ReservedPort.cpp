#include "ReservedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

ReservedPort::ReservedPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    const int reusable = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &reusable, sizeof reusable) != 0
        || ::bind(socket_, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("cannot reserve a port on 127.0.0.1");
    number_ = ntohs(address.sin_port);
}

ReservedPort::~ReservedPort()
{
    ::close(socket_);
}
