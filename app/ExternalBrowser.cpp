#include "app/ExternalBrowser.h"

#include "app/Desktop.h"
#include "core/Error.h"
#include "core/WebAddress.h"

#include <QCoreApplication>

namespace Tovrel {

namespace {

struct BrowserText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Browser)
};

} // namespace

void OpenInWebBrowser(const QString &address, Desktop &desktop, const std::function<void(const Error &)> &failed)
{
    const QUrl url(address);
    if (!IsWebAddress(url))
        throw Error(Error::Kind::Browser, BrowserText::tr("Not a web address: %1").arg(ShownAddress(address)), address);
    desktop.openUrl(url, failed);
}

} // namespace Tovrel
