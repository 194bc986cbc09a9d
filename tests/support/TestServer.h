#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <chrono>
#include <functional>

// A real HTTP/1.1 server on 127.0.0.1 for the tests: each route answers a
// fixed reply; every request is recorded with its headers. Routes the
// program fetches documents from check that a request carries the
// program's User-Agent and accepts gzip, and answer 400 otherwise.
class TestServer : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool stallAfterHeaders = false; // send the headers, then nothing
        bool closeDelimited = false;    // no Content-Length: the body ends when the connection closes
        bool fromProgram = true;        // false for pages the browser views load
        QByteArray reason{};            // the status line's reason phrase; empty: the usual one
        QByteArray raw{};               // when given, sent as it stands in place of all the above
        QByteArray flood{};             // then sent again and again until the client goes away
        bool silent = false;            // take the request and never answer
        // Answers only after this long, as a slow server does.
        std::chrono::milliseconds delay{0};
        bool held = false; // answers once release() is called, not before
        // Sent as the reply's ETag: a request whose If-None-Match names it
        // is answered 304 Not Modified, without the body.
        QByteArray etag{};
        bool keepAlive = false; // the connection stays open for the next request
    };

    struct Request {
        QString target;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    // Listens on address (another of the loopback's, 127.0.0.2, is another
    // host to the client).
    explicit TestServer(const QHostAddress &address = QHostAddress::LocalHost);

    QString host() const; // "127.0.0.1:<port>"
    QString url(const QString &target) const { return QStringLiteral("http://") + host() + target; }

    // target is a path ("/feed") or a path with its query; the longer match wins.
    void route(const QString &target, const Reply &reply) { routes_[target] = reply; }
    void route(const QString &target, const QByteArray &xml, const QByteArray &contentType = "text/xml");
    // A page for a browser view.
    void page(const QString &target, const QByteArray &body, const QByteArray &contentType = "text/html");

    const QList<Request> &requests() const { return requests_; }
    // The connections clients have opened.
    int connections() const { return connections_; }
    // The most requests that waited for their delayed or held replies at
    // one time.
    int mostAwaitingAtOnce() const { return mostAwaiting_; }
    // Those waiting now, of every host or of one: the name of a request's
    // Host header, without its port ("localhost" for "localhost:8080").
    int awaiting() const { return awaiting_; }
    int awaitingFrom(const QString &host) const { return awaitingFrom_.value(host); }
    int mostAwaitingAtOnceFrom(const QString &host) const { return mostAwaitingFrom_.value(host); }
    // Answers every request held, and holds none from now on.
    void release();
    // The bytes of every reply written so far, heads and bodies.
    qint64 bytesSent() const { return bytesSent_; }
    bool requested(const QString &target) const { return hits(target) > 0; }
    int hits(const QString &target) const;
    // Requests of the program's that lacked its headers.
    const QStringList &violations() const { return violations_; }
    // How long the latest reply sent whole took to leave: from its first
    // byte written to the socket to its last taken by the system, which a
    // client that reads slowly draws out.
    std::chrono::nanoseconds lastSendTime() const { return lastSendTime_; }

private:
    void answer(QTcpSocket *socket);
    // A request waits for its reply: delayed, or held.
    void wait(const QString &host);
    void waited(const QString &host);
    void send(QTcpSocket *socket, const Reply &reply);
    static QByteArray response(const Reply &reply);
    // Writes bytes over and over, a little ahead of the client, until it
    // disconnects: a reply without end that costs the server no memory.
    static void flood(QTcpSocket *socket, const QByteArray &bytes);

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> pending_;
    QMap<QString, Reply> routes_;
    QList<Request> requests_;
    QStringList violations_;
    int connections_ = 0;
    int awaiting_ = 0;
    int mostAwaiting_ = 0;
    QHash<QString, int> awaitingFrom_;
    QHash<QString, int> mostAwaitingFrom_;
    bool holding_ = true;
    QList<std::function<void()>> held_; // the answers to send on release()
    std::chrono::nanoseconds lastSendTime_{0};
    qint64 bytesSent_ = 0;
};
