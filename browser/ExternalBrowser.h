#pragma once

#include "core/WebAddress.h"

#include <QString>
#include <QUrl>
#include <functional>

namespace Tovrel {

// Asks the user's web browser for one more page at address, through
// openUrl (false when no browser starts). An address that is no web address
// is an error, as is a browser that cannot be started.
void OpenInWebBrowser(const QString &address, const std::function<bool(const QUrl &)> &openUrl);

} // namespace Tovrel
