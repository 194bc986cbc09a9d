#include "core/ProxyChoice.h"

#include <QHostAddress>
#include <initializer_list>
#include <optional>

namespace Tovrel {

namespace {

// The first of the variables that is set, even to nothing: libcurl takes an
// empty one as "no proxy" rather than looking further.
std::optional<QByteArray> FirstSet(std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (qEnvironmentVariableIsSet(name))
            return qgetenv(name);
    return std::nullopt;
}

// What the environment names for url; empty for none.
QByteArray EnvironmentProxy(const QUrl &url)
{
    // HTTP_PROXY in capitals is not read: a CGI program gets it from a
    // request's "Proxy:" header.
    const bool https = url.scheme().toLower() == QLatin1String("https");
    std::optional<QByteArray> proxy = https ? FirstSet({"https_proxy", "HTTPS_PROXY"}) : FirstSet({"http_proxy"});
    if (!proxy)
        proxy = FirstSet({"all_proxy", "ALL_PROXY"});
    if (!proxy || proxy->isEmpty())
        return {};
    const std::optional<QByteArray> noProxy = FirstSet({"no_proxy", "NO_PROXY"});
    if (noProxy && NoProxyNames(*noProxy, url.host(QUrl::FullyEncoded)))
        return {};
    return *proxy;
}

// host:port of a proxy address as libcurl reads it: without a scheme it is
// an http proxy; without a port, 1080, or 443 for an https one.
QString ShownProxy(const QByteArray &address)
{
    const QUrl url = QUrl::fromEncoded(address.contains("://") ? address : "http://" + address);
    const int port = url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 1080);
    QString host = url.host();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return host + QLatin1Char(':') + QString::number(port);
}

bool CidrMatch(const QHostAddress &address, const QByteArray &token)
{
    const qsizetype slash = token.indexOf('/');
    const QHostAddress network(QString::fromLatin1(slash < 0 ? token : token.left(slash)));
    if (network.isNull() || network.protocol() != address.protocol())
        return false;
    const int most = address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
    const int bits = slash < 0 ? 0 : token.mid(slash + 1).toInt();
    if (bits < 0 || bits > most)
        return false;
    return address.isInSubnet(network, bits == 0 ? most : bits);
}

bool NameMatch(const QByteArray &name, QByteArray token)
{
    if (token.startsWith('.'))
        token.remove(0, 1);
    if (token.size() > name.size() || token.isEmpty())
        return false;
    if (token.size() < name.size() && name[name.size() - token.size() - 1] != '.')
        return false;
    return name.endsWith(token);
}

} // namespace

bool NoProxyNames(const QByteArray &noProxy, const QString &host)
{
    if (noProxy.isEmpty())
        return false;
    if (noProxy == "*")
        return true;
    const QHostAddress address(host);
    const QByteArray name = host.toLatin1().toLower();
    QByteArray token;
    for (qsizetype at = 0; at <= noProxy.size(); ++at) {
        const char c = at < noProxy.size() ? noProxy[at] : ',';
        if (c != ',' && c != ' ' && c != '\t') {
            token += c;
            continue;
        }
        if (!token.isEmpty() && (address.isNull() ? NameMatch(name, token.toLower()) : CidrMatch(address, token)))
            return true;
        token.clear();
    }
    return false;
}

ChosenProxy ChooseProxy(const ProxySetting &setting, const QUrl &url)
{
    switch (setting.mode) {
    case ProxySetting::Mode::Environment: {
        const QByteArray address = EnvironmentProxy(url);
        return {address, address.isEmpty() ? QString() : ShownProxy(address), {}, {}};
    }
    case ProxySetting::Mode::None: return {};
    case ProxySetting::Mode::Manual: {
        QUrl proxy;
        proxy.setScheme(QStringLiteral("http"));
        proxy.setHost(setting.host, QUrl::StrictMode);
        proxy.setPort(setting.port);
        if (proxy.host().isEmpty() || !proxy.isValid() || setting.port < 1 || setting.port > 65535)
            return {{}, setting.host.trimmed() + QLatin1Char(':') + QString::number(setting.port), {}, {}, false};
        const QByteArray address = proxy.toEncoded();
        return {address, ShownProxy(address), setting.user.toUtf8(), setting.password.toUtf8()};
    }
    }
    return {};
}

} // namespace Tovrel
