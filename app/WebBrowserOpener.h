#pragma once

#include "core/Error.h"

#include <QUrl>
#include <functional>
#include <optional>

namespace Tovrel {

// Opens url in the user's web browser through the desktop's opener,
// xdg-open, found on PATH, without waiting for it: the opener is started
// and this returns. finished is called from the event loop once the opener
// has ended: with nothing when it opened the address; else with an Error
// (Browser) that names the address as ShownAddress shows it and says why in
// the user's words, when the opener cannot be found or started, stops
// unexpectedly or ends with a status other than 0 (xdg-open's 3: no web
// browser is set up; 4: the browser failed). An opener still running when
// the program ends is left to run: the browser it started may be it.
void StartWebBrowserOpener(const QUrl &url, const std::function<void(const std::optional<Error> &)> &finished);

} // namespace Tovrel
