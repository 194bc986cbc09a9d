#pragma once

#include <QString>
#include <functional>

namespace Tovrel {

class Desktop;
class Error;

// Asks the user's web browser, through the desktop, for one more page at
// address, and returns at once. An address that is no web address is an
// error then and there; a browser that does not open it is an error given
// to failed later, once the desktop knows.
void OpenInWebBrowser(const QString &address, Desktop &desktop, const std::function<void(const Error &)> &failed);

} // namespace Tovrel
