#pragma once

#include <QString>
#include <QUrl>
#include <functional>

QString HelpPageAddress(const QString &SiteAddress);

// Asks the user's web browser for one more page at address. Only http and
// https addresses are opened: anything else is an error, as is a browser
// that cannot be started.
void OpenInWebBrowser(const QString &address, const std::function<bool(const QUrl &)> &openUrl);
