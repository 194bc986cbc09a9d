#pragma once

class QApplication;

namespace Tovrel {

struct Settings;

// What every program that makes the main window does around creating its
// application object: the program itself, its tests and its benchmark.

// Before the application object exists: Qt is asked for the graphics
// context that the browser engine's views share with the window, which Qt
// makes only while it creates the application object; and the engine is
// told to show its pages to screen readers.
void PrepareApplication();

// Once the application object exists: its name, help-file property and
// language.
void SetUpApplication(QApplication &application, const Settings &settings);

} // namespace Tovrel
