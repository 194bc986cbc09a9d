#pragma once

namespace Tovrel {

class Desktop;
struct Settings;

// The program once its application object is set up: one copy per watch
// list, the main window and its start-up, the event loop, and an orderly
// end. Closing the main window ends the program, and so do SIGTERM and
// SIGINT, whatever else is on screen or under way: the check stops, every
// transfer is cancelled, the store is closed and the browser engine's views
// go, all before the application object does. The exit status.
int RunProgram(const Settings &settings, Desktop &desktop);

} // namespace Tovrel
