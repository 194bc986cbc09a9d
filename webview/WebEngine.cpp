// The browser engine module: Qt WebEngine behind the window's two browser
// views. The program loads it at run time (see app/EngineLoader).

#include "webview/BrowserEngine.h"
#include "webview/EntryPage.h"
#include "webview/WebView.h"

#include <QObject>
#include <QQuickWindow>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace Tovrel {

namespace {

class WebEngineView : public EngineView {
public:
    WebEngineView(const EngineViewOptions &options, QWidget *parent)
        : view_(new WebView(options.kind == EngineViewOptions::Kind::HomePage ? WebView::Navigation::Browsable
                                                                              : WebView::Navigation::Fixed,
                            parent))
    {
        view_->openInWebBrowser = options.openInWebBrowser;
        QuietPage *page = nullptr;
        if (options.kind == EngineViewOptions::Kind::Entry) {
            auto *entryPage = new EntryPage(QWebEngineProfile::defaultProfile(), options.pageFile, view_);
            entryPage->followLink = options.openInWebBrowser;
            page = entryPage;
        } else {
            page = new QuietPage(QWebEngineProfile::defaultProfile(), view_);
            UseUtf8ByDefault(page);
            // Windows a page's scripts open of their own accord are not
            // wanted; a link the user opens in one goes to the web browser.
            page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        }
        page->openNewWindow = options.openInWebBrowser;
        view_->setPage(page);
        if (options.loadFinished)
            QObject::connect(view_, &QWebEngineView::loadFinished, view_, options.loadFinished);
    }

    QWidget *widget() override { return view_; }
    void setUrl(const QUrl &url) override { view_->setUrl(url); }
    QString title() const override { return view_->title(); }
    void setZoomFactor(double factor) override { view_->setZoomFactor(factor); }

private:
    WebView *view_;
};

class WebEngine : public QObject, public BrowserEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TOVREL_BROWSER_ENGINE_IID)
    Q_INTERFACES(Tovrel::BrowserEngine)

public:
    WebEngine()
    {
        // The views draw their pages with the scene graph's software
        // renderer, into the window's own backing store as every other
        // control does. Drawn with OpenGL, they would need the whole window
        // made with an OpenGL surface: Qt would make the window anew when
        // the first view arrives (the user sees it vanish and come back),
        // or, made so from the start, the window's first frame would wait
        // for a graphics context. Set before the first view makes its
        // scene graph.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    std::unique_ptr<EngineView> createView(const EngineViewOptions &options, QWidget *parent) override
    {
        return std::make_unique<WebEngineView>(options, parent);
    }
};

} // namespace

} // namespace Tovrel

#include "WebEngine.moc"
