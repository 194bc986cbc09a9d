#include "core/WebAddress.h"

#include <QRegularExpression>

namespace Tovrel {

bool IsWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool IsWebAddress(const QString &address)
{
    return IsWebAddress(QUrl(address));
}

QString ShownAddress(const QUrl &url)
{
    return ShownAddress(url.toString());
}

QString ShownAddress(const QString &address)
{
    // By the text, not through QUrl: an address QUrl refuses (a port out of
    // range, say) keeps its credentials in whatever QUrl makes of it.
    static const QRegularExpression kUserInfo(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://)[^/?#]*@"));
    return QString(address).replace(kUserInfo, QStringLiteral("\\1"));
}

} // namespace Tovrel
