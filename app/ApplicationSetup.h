#pragma once

class QApplication;

namespace Tovrel {

struct Settings;

// What every program that makes the main window does around creating its
// application object: the program itself, its tests and its benchmark.

// Before the application object exists: the browser views share one
// graphics context, which must be asked for first.
void PrepareApplication();
// Once it exists: its name, help-file property and language.
void SetUpApplication(QApplication &application, const Settings &settings);

} // namespace Tovrel
