#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

namespace Tovrel {

// The head of the reply being read, line by line as libcurl gives it; a
// new status line (an interim reply, a proxy's, a redirect's) starts it
// over.
struct ReplyHead {
    long status = 0;
    QByteArray reason;
    QByteArray location;
    QByteArray contentType;
    // Every Content-Encoding line's codings, in order: a reply may split
    // them over several lines.
    QByteArray contentEncoding;
    QByteArray etag;
    QByteArray lastModified;
    QDateTime retryAfter; // invalid when the reply names none, or none the program reads
    qint64 bytes = 0;     // of every head of the transfer, interim ones too

    void take(QByteArrayView line);
};

// The time a Retry-After value names, either form: seconds from now, or
// an HTTP date. Invalid when it is neither.
QDateTime RetryTime(const QByteArray &value, const QDateTime &now);

} // namespace Tovrel
