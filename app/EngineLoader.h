#pragma once

class QProcessEnvironment;

namespace Tovrel {

class BrowserEngine;

// Whether the browser engine would run inside its sandbox: unless
// QTWEBENGINE_DISABLE_SANDBOX is set or QTWEBENGINE_CHROMIUM_FLAGS holds
// --no-sandbox.
bool EngineSandboxed(const QProcessEnvironment &environment);

// The engine will not run inside its sandbox as the system administrator:
// started so, it ends the whole program. An Error (Setup) saying so and how
// to run the program as an ordinary user, instead of starting it then.
void CheckEngineMayRun(bool administrator, const QProcessEnvironment &environment);

// Loads the browser engine module, once: the file TOVREL_BROWSER_ENGINE
// names when it is set, else the module installed with the program (found
// the same way from the build's bin folder). An Error when it cannot be
// loaded.
BrowserEngine &LoadBrowserEngine();

} // namespace Tovrel
