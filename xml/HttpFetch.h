#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

struct FetchedBody {
    QByteArray bytes;
    QByteArray charset; // from the reply's Content-Type, when it names one
};

// The largest body accepted, after decompression.
constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;

// GETs an http or https address and returns only when the body has arrived.
// Meanwhile the application keeps repainting but takes no user input, and
// shows a wait cursor. Redirects are followed (at most 10, never from https
// to http). Any failure, a non-2xx status included, is an Error naming the
// address.
FetchedBody HttpGet(const QString &address, std::chrono::milliseconds timeout);
