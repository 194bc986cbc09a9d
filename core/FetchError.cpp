#include "core/FetchError.h"

#include "core/HttpFetch.h"
#include "core/WebAddress.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

namespace Tovrel {

namespace {

struct FetchText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Fetch)
};

// A connection to the proxy fails before the server is ever asked.
QString ProxyConnectionCause(const QString &proxy, long systemError)
{
    switch (systemError) {
    case ECONNREFUSED: return FetchText::tr("the proxy %1 refused the connection").arg(proxy);
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN: return FetchText::tr("the network is not available");
    case ETIMEDOUT: return FetchText::tr("the connection to the proxy %1 timed out").arg(proxy);
    default: return FetchText::tr("no connection to the proxy %1 could be made").arg(proxy);
    }
}

QString ConnectionCause(long systemError)
{
    switch (systemError) {
    case ECONNREFUSED: return FetchText::tr("the server refused the connection");
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN: return FetchText::tr("the network is not available");
    case ETIMEDOUT: return FetchText::tr("the connection timed out");
    default: return FetchText::tr("no connection to the server could be made");
    }
}

} // namespace

Error FetchError(Error::Kind kind, const QString &address, const QString &cause, int status,
                 const QDateTime &retryAfter)
{
    const QString shown = ShownAddress(address);
    return Error(kind, FetchText::tr("Cannot load %1: %2").arg(shown, cause),
                 Error::Details{shown, cause, status, 0, 0, retryAfter});
}

QString StatusCause(int status, const QString &reason)
{
    const QString number = QString::number(status);
    switch (status) {
    case 400: return FetchText::tr("the server answered %1: it did not understand the request").arg(number);
    case 401:
    case 403: return FetchText::tr("the server answered %1: access is denied").arg(number);
    case 404:
    case 410: return FetchText::tr("the server answered %1: there is no such page").arg(number);
    case 429: return FetchText::tr("the server answered %1: too many requests, try again later").arg(number);
    case 500: return FetchText::tr("the server answered %1: the server failed").arg(number);
    case 502:
    case 504: return FetchText::tr("the server answered %1: a server behind it did not answer").arg(number);
    case 503: return FetchText::tr("the server answered %1: the server is not available now").arg(number);
    default: return FetchText::tr("the server answered %1 %2").arg(number, reason).trimmed();
    }
}

TransferFailure TransferFailureOf(CURLcode code, const QString &host, const QString &proxy, long systemError,
                                  const char *curlText)
{
    using Kind = Error::Kind;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return {Kind::Network, FetchText::tr("the server %1 was not found").arg(host)};
    case CURLE_COULDNT_RESOLVE_PROXY: return {Kind::Network, FetchText::tr("the proxy %1 was not found").arg(proxy)};
    case CURLE_PROXY: return {Kind::Network, FetchText::tr("the proxy %1 could not be used").arg(proxy)};
    // Through a proxy, the only connection the program makes is the proxy's.
    case CURLE_COULDNT_CONNECT:
        return {Kind::Network,
                proxy.isEmpty() ? ConnectionCause(systemError) : ProxyConnectionCause(proxy, systemError)};
    case CURLE_OPERATION_TIMEDOUT: return {Kind::Network, FetchText::tr("the connection timed out")};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return {Kind::Network, FetchText::tr("no secure connection could be made")};
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
        return {Kind::Network, FetchText::tr("the server closed the connection before the reply was complete")};
    case CURLE_RECV_ERROR:
        // libcurl says so when a chunked body's framing is broken; any other
        // failure to receive is the connection's.
        if (curlText && std::strstr(curlText, "chunk"))
            return {Kind::Damaged,
                    FetchText::tr("the reply was damaged: %1").arg(FetchText::tr("its chunked framing is broken"))};
        return {Kind::Network, FetchText::tr("the server closed the connection before the reply was complete")};
    case CURLE_FILESIZE_EXCEEDED:
        return {Kind::TooLarge, FetchText::tr("the document is larger than %1 MiB").arg(kMaxBodyBytes / (1024 * 1024))};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return {Kind::Network, FetchText::tr("not a web address")};
    case CURLE_OUT_OF_MEMORY: return {Kind::Internal, FetchText::tr("out of memory")};
    default:
        // A reply libcurl cannot read as HTTP at all (a header line without
        // end, a broken status line, framing it refuses).
        return {
            Kind::Damaged,
            FetchText::tr("the reply was damaged: %1").arg(FetchText::tr("it is not an HTTP reply the program reads"))};
    }
}

} // namespace Tovrel
