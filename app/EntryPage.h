#pragma once

#include <QWebEnginePage>

namespace Tovrel {

// The page of the entry view. Entry bodies are HTML from the network, so
// they are shown without scripts, plugins or storage, cannot reach local
// files, get no permission they ask for, and may lead the view only to web
// addresses. Remote images still load.
class EntryPage : public QWebEnginePage {
public:
    EntryPage(QWebEngineProfile *profile, QObject *parent);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
};

// Settings both browser views share.
void UseUtf8ByDefault(QWebEnginePage *page);

} // namespace Tovrel
