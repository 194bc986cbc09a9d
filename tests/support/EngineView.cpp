/*
 * Gets at the Qt WebEngine view through a checked cast.
 */
#include "EngineView.h"

QWebEngineView *EngineViewOf(const Tovrel::BrowserView *view)
{
    // Gives null for a null widget or another type.
    return qobject_cast<QWebEngineView *>(view->engineWidget());
}
