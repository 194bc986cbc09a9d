#include "core/ReplyHead.h"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>

namespace Tovrel {

void ReplyHead::take(QByteArrayView line)
{
    bytes += line.size();
    const QByteArray text = line.trimmed().toByteArray();
    if (text.startsWith("HTTP/")) {
        const qint64 total = bytes;
        *this = ReplyHead{};
        bytes = total;
        const qsizetype afterVersion = text.indexOf(' ');
        const qsizetype afterStatus = afterVersion < 0 ? -1 : text.indexOf(' ', afterVersion + 1);
        status = afterVersion < 0 ? 0 : text.mid(afterVersion + 1, afterStatus - afterVersion - 1).toLong();
        reason = afterStatus < 0 ? QByteArray() : text.mid(afterStatus + 1);
        return;
    }
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return;
    const QByteArray name = text.left(colon).trimmed().toLower();
    const QByteArray value = text.mid(colon + 1).trimmed();
    if (name == "location")
        location = value;
    else if (name == "content-type")
        contentType = value;
    else if (name == "content-encoding")
        contentEncoding += (contentEncoding.isEmpty() ? "" : ", ") + value;
    else if (name == "etag")
        etag = value;
    else if (name == "last-modified")
        lastModified = value;
    else if (name == "retry-after")
        retryAfter = RetryTime(value, QDateTime::currentDateTimeUtc());
}

QDateTime RetryTime(const QByteArray &value, const QDateTime &now)
{
    const bool seconds = !value.isEmpty()
        && std::all_of(value.begin(), value.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (seconds) {
        // A number too large to read, or a time past what a date holds,
        // says nothing the program can use.
        bool read = false;
        const qint64 count = value.toLongLong(&read);
        return read ? now.addSecs(count) : QDateTime();
    }
    // libcurl reads every form HTTP allows a date in.
    const time_t when = curl_getdate(value.constData(), nullptr);
    return when < 0 ? QDateTime() : QDateTime::fromSecsSinceEpoch(qint64(when), Qt::UTC);
}

} // namespace Tovrel
