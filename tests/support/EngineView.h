#pragma once

// For the window tests that look into the browser engine's views: only
// they see Qt WebEngine's headers and link it; the others start the engine,
// if at all, as the program does, by loading its module.

#include "app/BrowserView.h"

#include <QWebEngineView>

// The browser engine's view behind a browser view, once the engine runs.
QWebEngineView *EngineViewOf(const Tovrel::BrowserView *view);
