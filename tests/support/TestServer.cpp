#include "TestServer.h"

#include <QTcpSocket>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

TestServer::TestServer()
{
    if (!server_.listen(QHostAddress::LocalHost, 0))
        qFatal("test server: cannot listen on 127.0.0.1");
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

QString TestServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort());
}

void TestServer::route(const QString &target, const QByteArray &xml, const QByteArray &contentType)
{
    Reply reply;
    reply.body = xml;
    reply.headers.append({"Content-Type", contentType});
    routes_[target] = reply;
}

void TestServer::answer(QTcpSocket *socket)
{
    QByteArray &received = pending_[socket];
    received += socket->readAll();
    if (!received.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
    pending_.remove(socket);
    const QString target = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
    requests_.append(target);

    const QString path = target.section(QLatin1Char('?'), 0, 0);
    Reply reply;
    if (routes_.contains(target))
        reply = routes_.value(target);
    else if (routes_.contains(path))
        reply = routes_.value(path);
    else
        reply = Reply{404, "not found", {{"Content-Type", "text/plain"}}, false};

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength && !reply.closeDelimited)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (reply.stallAfterHeaders)
        return;
    socket->write(reply.body);
    socket->disconnectFromHost();
}
