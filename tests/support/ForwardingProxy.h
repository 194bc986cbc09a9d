#pragma once

// A forwarding HTTP proxy on 127.0.0.1 for the tests: it takes requests in
// absolute form ("GET http://host:port/path"), notes each address it
// forwards, sends the request on to its server and the reply back.

#include <QStringList>
#include <QTcpServer>

class ForwardingProxy : public QObject {
public:
    ForwardingProxy();

    // "http://127.0.0.1:<port>", as a proxy variable names it.
    QString address() const;
    // The addresses forwarded, in order.
    const QStringList &forwarded() const { return forwarded_; }

private:
    void forward(QTcpSocket *client);

    QTcpServer server_;
    QStringList forwarded_;
};
