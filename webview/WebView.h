#pragma once

#include <QWebEngineView>
#include <functional>

namespace Tovrel {

// An embedded browser view whose context menu holds only what works here:
// copy, copy link address and open link in the user's web browser, and for
// a view the user browses in (the home page), back, forward and reload.
class WebView : public QWebEngineView {
    Q_OBJECT

public:
    enum class Navigation { Fixed, Browsable };

    WebView(Navigation navigation, QWidget *parent);

    // Opens an address in the user's web browser, as 查看完整版 does.
    std::function<void(const QUrl &)> openInWebBrowser;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Navigation navigation_;
};

} // namespace Tovrel
