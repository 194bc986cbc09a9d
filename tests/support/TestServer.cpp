#include "TestServer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <utility>

namespace {

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

QHash<QByteArray, QByteArray> HeadersOf(const QByteArray &head)
{
    QHash<QByteArray, QByteArray> headers;
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return headers;
}

// What the program sends with every document it fetches.
QString MissingProgramHeaders(const QHash<QByteArray, QByteArray> &headers)
{
    QStringList missing;
    if (!headers.value("user-agent").startsWith("Quenlar Tovrel/"))
        missing << QStringLiteral("User-Agent: ") + QString::fromLatin1(headers.value("user-agent"));
    if (!headers.value("accept-encoding").contains("gzip"))
        missing << QStringLiteral("Accept-Encoding: ") + QString::fromLatin1(headers.value("accept-encoding"));
    return missing.join(QStringLiteral(", "));
}

} // namespace

TestServer::TestServer(const QHostAddress &address)
{
    if (!server_.listen(address, 0))
        qFatal("test server: cannot listen on %s", qPrintable(address.toString()));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            ++connections_;
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

QString TestServer::host() const
{
    return QStringLiteral("%1:%2").arg(server_.serverAddress().toString()).arg(server_.serverPort());
}

void TestServer::route(const QString &target, const QByteArray &xml, const QByteArray &contentType)
{
    routes_[target] = Reply{.body = xml, .headers = {{"Content-Type", contentType}}};
}

void TestServer::page(const QString &target, const QByteArray &body, const QByteArray &contentType)
{
    routes_[target] = Reply{.body = body, .headers = {{"Content-Type", contentType}}, .fromProgram = false};
}

int TestServer::hits(const QString &target) const
{
    return int(std::count_if(requests_.begin(), requests_.end(),
                             [&target](const Request &request) { return request.target == target; }));
}

void TestServer::answer(QTcpSocket *socket)
{
    QByteArray &received = pending_[socket];
    received += socket->readAll();
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = received.left(end).replace("\r\n", "\n");
    pending_.remove(socket);
    const QList<QByteArray> requestLine = head.left(head.indexOf('\n')).split(' ');
    const QString target = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
    requests_.append({target, HeadersOf(head)});

    const QString path = target.section(QLatin1Char('?'), 0, 0);
    Reply reply;
    if (routes_.contains(target))
        reply = routes_.value(target);
    else if (routes_.contains(path))
        reply = routes_.value(path);
    else
        reply = Reply{
            .status = 404, .body = "not found", .headers = {{"Content-Type", "text/plain"}}, .fromProgram = false};
    if (reply.fromProgram) {
        if (const QString missing = MissingProgramHeaders(requests_.last().headers); !missing.isEmpty()) {
            violations_ << target + QStringLiteral(": ") + missing;
            reply = Reply{.status = 400,
                          .body = "bad request headers",
                          .headers = {{"Content-Type", "text/plain"}},
                          .fromProgram = false};
        }
    }

    if (const QByteArray etag = reply.etag; !etag.isEmpty()) {
        if (requests_.last().headers.value("if-none-match") == etag)
            reply = Reply{.status = 304, .reason = "Not Modified"};
        reply.headers.append({"ETag", etag});
    }
    if (reply.silent)
        return;
    const QString host = QString::fromLatin1(requests_.last().headers.value("host")).section(QLatin1Char(':'), 0, 0);
    if (reply.held && holding_) {
        wait(host);
        held_.append([this, socket = QPointer<QTcpSocket>(socket), reply, host] {
            waited(host);
            if (socket)
                send(socket, reply);
        });
    } else if (reply.delay > std::chrono::milliseconds::zero()) {
        wait(host);
        QTimer::singleShot(reply.delay, socket, [this, socket, reply, host] {
            waited(host);
            send(socket, reply);
        });
    } else
        send(socket, reply);
}

void TestServer::wait(const QString &host)
{
    mostAwaiting_ = std::max(mostAwaiting_, ++awaiting_);
    mostAwaitingFrom_[host] = std::max(mostAwaitingFrom_.value(host), ++awaitingFrom_[host]);
}

void TestServer::waited(const QString &host)
{
    --awaiting_;
    --awaitingFrom_[host];
}

void TestServer::release()
{
    holding_ = false;
    for (const std::function<void()> &answer : std::exchange(held_, {}))
        answer();
}

void TestServer::send(QTcpSocket *socket, const Reply &reply)
{
    QElapsedTimer sending;
    sending.start();
    const auto written = std::make_shared<QMetaObject::Connection>();
    *written = connect(socket, &QTcpSocket::bytesWritten, this, [this, socket, sending, written] {
        if (socket->bytesToWrite() > 0)
            return;
        lastSendTime_ = std::chrono::nanoseconds(sending.nsecsElapsed());
        disconnect(*written);
    });
    const QByteArray bytes = response(reply);
    bytesSent_ += bytes.size();
    socket->write(bytes);
    if (!reply.flood.isEmpty())
        flood(socket, reply.flood);
    else if (!reply.stallAfterHeaders && !reply.keepAlive)
        socket->disconnectFromHost();
}

QByteArray TestServer::response(const Reply &reply)
{
    if (!reply.raw.isEmpty())
        return reply.raw;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + (reply.reason.isEmpty() ? ReasonPhrase(reply.status) : reply.reason) + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : reply.headers) {
        response += name + ": " + value + "\r\n";
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength && !reply.closeDelimited)
        response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    response += reply.keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
    return reply.stallAfterHeaders ? response : response + reply.body;
}

void TestServer::flood(QTcpSocket *socket, const QByteArray &bytes)
{
    const auto topUp = [socket, bytes] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024)
            socket->write(bytes);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}
