#include "feed/FeedAddresses.h"

#include <QUrl>

QString DefaultFeedAddress(const QString &SiteAddress)
{
    return QStringLiteral("http://") + SiteAddress + QStringLiteral("/feed");
}

QString FeedAddressFor(const QString &FeedServiceHost, const QString &number)
{
    return QStringLiteral("http://") + FeedServiceHost + QStringLiteral("/cgi-bin/cgi_rss_out?uin=")
        + QString::fromLatin1(QUrl::toPercentEncoding(number));
}

QString ProductBanner(const QString &SiteAddress)
{
    return QStringLiteral("Quenlar(") + SiteAddress + QStringLiteral(")Tovrel");
}
