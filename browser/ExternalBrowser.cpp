#include "browser/ExternalBrowser.h"

#include "xml/Error.h"

QString HelpPageAddress(const QString &SiteAddress)
{
    // The desktop's opener needs the scheme spelled out.
    return QStringLiteral("http://") + SiteAddress + QStringLiteral("/Tovrel.html");
}

void OpenInWebBrowser(const QString &address, const std::function<bool(const QUrl &)> &openUrl)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        throw Error(QStringLiteral("Not a web address: %1").arg(address));
    if (!openUrl(url))
        throw Error(QStringLiteral("No web browser could be started for %1").arg(address));
}
