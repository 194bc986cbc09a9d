#include "core/SiteAddresses.h"

#include <QUrl>

namespace Tovrel {

namespace {

QString OnSite(const QString &host, QStringView path)
{
    return QStringLiteral("http://") + host + path;
}

} // namespace

QString HelpFileAddress(const QString &SiteAddress)
{
    return OnSite(SiteAddress, {});
}

QString HomePageAddress(const QString &SiteAddress)
{
    return OnSite(SiteAddress, u"/");
}

QString DefaultFeedAddress(const QString &SiteAddress)
{
    return OnSite(SiteAddress, u"/feed");
}

QString HelpPageAddress(const QString &SiteAddress)
{
    return OnSite(SiteAddress, u"/Tovrel.html");
}

QString FeedAddressFor(const QString &FeedServiceHost, const QString &number)
{
    return OnSite(FeedServiceHost, u"/cgi-bin/cgi_rss_out?uin=") + QString::fromLatin1(QUrl::toPercentEncoding(number));
}

QString ProductBanner(const QString &SiteAddress)
{
    return QStringLiteral("Quenlar(") + SiteAddress + QStringLiteral(")Tovrel");
}

} // namespace Tovrel
