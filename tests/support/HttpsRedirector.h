#pragma once

// An https server on 127.0.0.1 that answers every request with a redirect to
// one address. Its certificate, for 127.0.0.1, and the certificate's key
// serve these tests only; a fetch trusts it when its policy says so.

#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

class HttpsRedirector : public QObject {
public:
    explicit HttpsRedirector(const QByteArray &location) : location_(location)
    {
        const QSslCertificate certificate(kCertificate);
        QSslConfiguration serving = QSslConfiguration::defaultConfiguration();
        serving.setLocalCertificate(certificate);
        serving.setPrivateKey(QSslKey(kPrivateKey, QSsl::Ec));
        server_.setSslConfiguration(serving);
        if (!server_.listen(QHostAddress::LocalHost, 0))
            qFatal("https test server: cannot listen on 127.0.0.1");
        connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                answer(socket);
            }
        });
    }

    int answered() const { return answered_; }

    QString url(const QString &target) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(target);
    }

    // The certificate and its key, for the tests' other https servers.
    static constexpr const char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBXDCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEyNTEyMzEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABHS0mjmA3gVl76+c
NUS4f6eujbqE7y/1qG+SwFoZdrx9K+4/I/HhF/4ggqqNEs68PgfIk/7l7QFkkeE9
48ToPjWjQzBBMA8GA1UdEwEB/wQFMAMBAf8wDwYDVR0RBAgwBocEfwAAATAdBgNV
HQ4EFgQUSfVLGfCCbwRK1G0S0nOLCeoIdPQwCgYIKoZIzj0EAwIDSAAwRQIhAImE
DZhaiKeRKbG7/g/FZhcSnxHIyZ5F+lvGqWOxB184AiAGcdF8piYtVPJgsxtLjEQf
+2nCZCp5YXE3BxrkG+seuw==
-----END CERTIFICATE-----
)";
    static constexpr const char kPrivateKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgSSHZ0v1ZBu/chi4k
YutHesCVagHKYV0CFTggE+8ELlOhRANCAAR0tJo5gN4FZe+vnDVEuH+nro26hO8v
9ahvksBaGXa8fSvuPyPx4Rf+IIKqjRLOvD4HyJP+5e0BZJHhPePE6D41
-----END PRIVATE KEY-----
)";

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &received = pending_[socket];
        received += socket->readAll();
        if (!received.contains("\r\n\r\n"))
            return;
        ++answered_;
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + location_
                      + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    }

    QByteArray location_;
    QSslServer server_;
    QHash<QTcpSocket *, QByteArray> pending_;
    int answered_ = 0;
};
