#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QTcpServer>

// A real HTTP/1.1 server on 127.0.0.1 for the tests: each route answers a
// fixed reply; everything requested is recorded.
class TestServer : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool stallAfterHeaders = false; // send the headers, then nothing
        bool closeDelimited = false;    // no Content-Length: the body ends when the connection closes
    };

    TestServer();

    QString host() const; // "127.0.0.1:<port>"
    QString url(const QString &target) const { return QStringLiteral("http://") + host() + target; }

    // target is a path ("/feed") or a path with its query; the longer match wins.
    void route(const QString &target, const Reply &reply) { routes_[target] = reply; }
    void route(const QString &target, const QByteArray &xml, const QByteArray &contentType = "text/xml");

    const QStringList &requests() const { return requests_; }
    bool requested(const QString &target) const { return requests_.contains(target); }

private:
    void answer(QTcpSocket *socket);

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> pending_;
    QMap<QString, Reply> routes_;
    QStringList requests_;
};
