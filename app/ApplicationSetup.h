#pragma once

class QApplication;

namespace Tovrel {

struct Settings;

// What every program that makes the main window does around creating its
// application object: the program itself, its tests and its benchmark.

// Before the application object exists: the browser engine is told to
// show its pages to screen readers.
void PrepareApplication();

// Once the application object exists: its name, help-file property and
// language.
void SetUpApplication(QApplication &application, const Settings &settings);

} // namespace Tovrel
