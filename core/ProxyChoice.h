#pragma once

#include "core/HttpFetch.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Tovrel {

// The proxy a request goes through, as libcurl is to be told: the program
// decides, so that it knows which proxy to name when one fails.
struct ChosenProxy {
    QByteArray address; // as libcurl takes it; empty: straight to the server
    QString shown;      // "host:port", for messages: never a user name or password
    QByteArray user;
    QByteArray password;
    bool valid = true; // false: a manual setting without a host or a port a proxy can have
};

ChosenProxy ChooseProxy(const ProxySetting &setting, const QUrl &url);

// Whether noProxy (no_proxy's value) names host, as libcurl reads it: "*"
// alone names every host; otherwise names separated by commas or blanks,
// each the host itself or a domain it is in (a leading dot changes
// nothing), or an IP address, with a CIDR prefix length or without.
bool NoProxyNames(const QByteArray &noProxy, const QString &host);

} // namespace Tovrel
