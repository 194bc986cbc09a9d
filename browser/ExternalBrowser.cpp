#include "browser/ExternalBrowser.h"

#include "core/Error.h"

#include <QCoreApplication>

namespace Tovrel {

namespace {

struct BrowserText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Browser)
};

} // namespace

void OpenInWebBrowser(const QString &address, const std::function<bool(const QUrl &)> &openUrl)
{
    const QUrl url(address);
    if (!IsWebAddress(url))
        throw Error(Error::Kind::Browser, BrowserText::tr("Not a web address: %1").arg(address), address);
    if (!openUrl(url))
        throw Error(Error::Kind::Browser, BrowserText::tr("No web browser could be started for %1").arg(address),
                    address);
}

} // namespace Tovrel
