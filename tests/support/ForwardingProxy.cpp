#include "ForwardingProxy.h"

#include <QTcpSocket>
#include <QUrl>

ForwardingProxy::ForwardingProxy()
{
    if (!server_.listen(QHostAddress::LocalHost, 0))
        qFatal("proxy: cannot listen on 127.0.0.1");
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = server_.nextPendingConnection()) {
            client->setParent(this);
            connect(client, &QTcpSocket::readyRead, this, [this, client] { forward(client); });
        }
    });
}

QString ForwardingProxy::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void ForwardingProxy::forward(QTcpSocket *client)
{
    QByteArray head = client->peek(64 * 1024);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0 || client->property("forwarding").toBool())
        return;
    client->setProperty("forwarding", true);
    head = client->read(end + 4);
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QList<QByteArray> requestLine = head.left(lineEnd).split(' ');
    if (requestLine.size() != 3) {
        client->abort();
        return;
    }
    const QUrl target = QUrl::fromEncoded(requestLine[1]);
    forwarded_ << target.toString();
    QByteArray originForm = target.path(QUrl::FullyEncoded).toLatin1();
    if (target.hasQuery())
        originForm += '?' + target.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray request = requestLine[0] + ' ' + originForm + ' ' + requestLine[2] + head.mid(lineEnd);

    auto *upstream = new QTcpSocket(client);
    connect(upstream, &QTcpSocket::connected, upstream, [upstream, request] { upstream->write(request); });
    connect(upstream, &QTcpSocket::readyRead, client, [upstream, client] { client->write(upstream->readAll()); });
    connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    connect(upstream, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
    upstream->connectToHost(target.host(), quint16(target.port(80)));
}
