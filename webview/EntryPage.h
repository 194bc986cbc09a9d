#pragma once

#include "webview/QuietPage.h"

#include <functional>

namespace Tovrel {

// The page of the entry view. Entry bodies are HTML from the network, so
// they are shown without scripts, plugins or storage, cannot reach local
// files and get no permission they ask for. A body loads only what shows
// it: the page file itself, its pictures, style sheets and fonts. Frames,
// plugins, forms and refreshes load nothing. A link clicked in the body,
// one meant for a new window too, is handed to followLink, and the view
// stays on the entry.
class EntryPage : public QuietPage {
    Q_OBJECT

public:
    EntryPage(QWebEngineProfile *profile, const QUrl &pageFile, QObject *parent);

    std::function<void(const QUrl &)> followLink;

signals:
    // A load the page did not let happen.
    void refused(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    QUrl pageFile_;
};

// Settings both browser views share.
void UseUtf8ByDefault(QWebEnginePage *page);

} // namespace Tovrel
