/*
 * Brings the spellings of a web address down to one, or to an empty string when IsWebAddress
 * refuses it.
 */
#include "watchlist/FeedAddress.h"

#include "core/WebAddress.h"

#include <QUrl>

namespace Tovrel {

QString NormalizedFeedAddress(const QString &address)
{
    QUrl url(address.trimmed());
    if (!IsWebAddress(url))
        return {};
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    // An https address on 443 loses its port, while an http address on 443 keeps it.
    if (url.port() == (url.scheme() == QLatin1String("https") ? 443 : 80))
        url.setPort(-1);
    url.setFragment(QString());
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url.toString(QUrl::FullyEncoded);
}

} // namespace Tovrel
