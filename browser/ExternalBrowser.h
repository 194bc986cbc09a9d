#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace Tovrel {

// Whether the user's web browser may be asked to open url: only http and
// https addresses with a host are.
bool IsWebAddress(const QUrl &url);

// Asks the user's web browser for one more page at address, through
// openUrl (false when no browser starts). An address that is no web address
// is an error, as is a browser that cannot be started.
void OpenInWebBrowser(const QString &address, const std::function<bool(const QUrl &)> &openUrl);

} // namespace Tovrel
