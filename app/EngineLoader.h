#pragma once

namespace Tovrel {

class BrowserEngine;

// Loads the browser engine module, once: the file TOVREL_BROWSER_ENGINE
// names when it is set, else the module installed with the program (found
// the same way from the build's bin folder). An Error when it cannot be
// loaded.
BrowserEngine &LoadBrowserEngine();

} // namespace Tovrel
