#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <chrono>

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
        bool keepAlive = false; // the connection stays open for the next request
        bool held = false;      // answers only once the test calls release()
    };

    struct Request {
        QString target;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    TestServer();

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
    // The most requests that waited for their delayed replies at one time.
    int mostAwaitingAtOnce() const { return mostAwaiting_; }
    bool requested(const QString &target) const { return hits(target) > 0; }
    int hits(const QString &target) const;
    // Answers every request held so far.
    void release();
    // Requests of the program's that lacked its headers.
    const QStringList &violations() const { return violations_; }
    // How long the latest reply sent whole took to leave: from its first
    // byte written to the socket to its last taken by the system, which a
    // client that reads slowly draws out.
    std::chrono::nanoseconds lastSendTime() const { return lastSendTime_; }

private:
    void answer(QTcpSocket *socket);
    void send(QTcpSocket *socket, const Reply &reply);
    static QByteArray response(const Reply &reply);
    // Writes bytes over and over, a little ahead of the client, until it
    // disconnects: a reply without end that costs the server no memory.
    static void flood(QTcpSocket *socket, const QByteArray &bytes);

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> pending_;
    QMap<QString, Reply> routes_;
    QList<QPair<QPointer<QTcpSocket>, Reply>> held_;
    QList<Request> requests_;
    QStringList violations_;
    int connections_ = 0;
    int awaiting_ = 0;
    int mostAwaiting_ = 0;
    std::chrono::nanoseconds lastSendTime_{0};
};
