#pragma once

// An HTTP/2 server over TLS on 127.0.0.1 for the tests: nghttpd, serving the
// files of a folder of its own with the certificate of the tests' https
// servers. It says, frame by frame, what it receives.

#include "ReservedPort.h"

#include <QProcess>
#include <QTemporaryDir>

class Http2Server {
public:
    Http2Server();
    ~Http2Server();
    Http2Server(const Http2Server &) = delete;
    Http2Server &operator=(const Http2Server &) = delete;

    // False when nghttpd is not installed or did not start.
    bool running() const { return running_; }
    void serve(const QString &name, const QByteArray &body) const;
    QString url(const QString &target) const;
    // What nghttpd said so far: each frame it received and sent.
    QByteArray log();

private:
    QTemporaryDir dir_;
    // nghttpd must be told its port.
    ReservedPort port_;
    QProcess process_;
    bool running_ = false;
    QByteArray log_;
};
