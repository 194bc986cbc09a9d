#pragma once

#include "core/Error.h"

#include <QDateTime>
#include <QString>
#include <curl/curl.h>

namespace Tovrel {

// A fetch's failure: "Cannot load ADDRESS: CAUSE", the address shown
// without any user name or password.
Error FetchError(Error::Kind kind, const QString &address, const QString &cause, int status = 0,
                 const QDateTime &retryAfter = {});

// An error status in the user's words; a status without words of its own
// by the server's reason phrase, as it stands.
QString StatusCause(int status, const QString &reason);

// What libcurl's result means for the user: the kind of error and its
// cause. host is the server asked; proxy the proxy the request went
// through ("host:port"), if any; systemError the system's error number
// behind a failed connection; curlText libcurl's own description.
struct TransferFailure {
    Error::Kind kind;
    QString cause;
};
TransferFailure TransferFailureOf(CURLcode code, const QString &host, const QString &proxy, long systemError,
                                  const char *curlText);

} // namespace Tovrel
