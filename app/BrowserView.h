#pragma once

#include "webview/BrowserEngine.h"

#include <QUrl>
#include <QWidget>
#include <memory>

class QLabel;

namespace Tovrel {

// One of the window's embedded browser views. Until the browser engine is
// there (it is loaded once the window is on screen) the view keeps the
// address it was last given; the engine's view then shows it, and every
// address given after.
class BrowserView : public QWidget {
    Q_OBJECT

public:
    BrowserView(EngineViewOptions options, QWidget *parent);
    ~BrowserView() override;

    // Points the view at an address, an http address or a local file.
    void setUrl(const QUrl &url);
    QUrl url() const { return url_; }
    QString title() const;
    // How large the view shows its pages, 1 being their own size: kept for
    // every page it shows after, and given to the engine's view once there
    // is one.
    void setZoomFactor(double factor);
    double zoomFactor() const { return zoomFactor_; }

    // The engine's own view, once there is one.
    QWidget *engineWidget() const;
    void attach(BrowserEngine &engine);
    // The engine could not be loaded: the view says so instead.
    void showUnavailable(const QString &reason);

signals:
    void loadFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    EngineViewOptions options_;
    QUrl url_;
    double zoomFactor_ = 1;
    std::unique_ptr<EngineView> view_;
    QLabel *unavailable_ = nullptr;
};

} // namespace Tovrel
