#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <memory>

class QWidget;

namespace Tovrel {

// The embedded browser views, as the window sees them. The browser engine
// behind them lives in a module of its own, which the program loads once
// its window is on screen: the engine is large, and only linking it would
// take several times as long as showing the whole window.

struct EngineViewOptions {
    enum class Kind {
        Entry,    // shows the page file and what the body needs to show, nothing else
        HomePage, // browsed like any web page
    };
    Kind kind = Kind::HomePage;
    // Entry: the one local file the view may show.
    QUrl pageFile;
    // A link the user follows out of an entry, or opens from a view's menu,
    // goes to the user's web browser through this.
    std::function<void(const QUrl &)> openInWebBrowser;
    // After each page the view loads, whether it loaded.
    std::function<void(bool)> loadFinished;
};

class EngineView {
public:
    virtual ~EngineView() = default;
    // The view's widget, owned by the parent it was made with.
    virtual QWidget *widget() = 0;
    virtual void setUrl(const QUrl &url) = 0;
    virtual QString title() const = 0;
    // How large the view shows its pages, 1 being their own size; the pages
    // it shows after keep it.
    virtual void setZoomFactor(double factor) = 0;
};

class BrowserEngine {
public:
    virtual ~BrowserEngine() = default;
    virtual std::unique_ptr<EngineView> createView(const EngineViewOptions &options, QWidget *parent) = 0;
};

} // namespace Tovrel

#define TOVREL_BROWSER_ENGINE_IID "org.tovrel.QuenlarTovrel.BrowserEngine/1"
Q_DECLARE_INTERFACE(Tovrel::BrowserEngine, TOVREL_BROWSER_ENGINE_IID)
