#include "webview/EntryPage.h"

#include <QWebEngineFullScreenRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace Tovrel {

namespace {

// Requests a body may make: the page it is shown in, and what shows it.
// Everything else (frames, plugins and what they load, media, scripts,
// workers, pings, prefetches) is blocked before it leaves the engine.
bool MayLoad(const QWebEngineUrlRequestInfo &request)
{
    switch (request.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource: return true;
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        // The navigation itself has been let through by the page; a form
        // or a redirect of it is blocked here too.
        return request.navigationType() != QWebEngineUrlRequestInfo::NavigationTypeFormSubmitted
            && request.navigationType() != QWebEngineUrlRequestInfo::NavigationTypeRedirect;
    default: return false;
    }
}

// Blocks, request by request, what an entry body may not load.
class BodyRequests : public QWebEngineUrlRequestInterceptor {
public:
    explicit BodyRequests(EntryPage *page) : QWebEngineUrlRequestInterceptor(page), page_(page) {}

    void interceptRequest(QWebEngineUrlRequestInfo &request) override
    {
        if (MayLoad(request))
            return;
        request.block(true);
        emit page_->refused(request.requestUrl());
    }

private:
    EntryPage *page_;
};

} // namespace

void UseUtf8ByDefault(QWebEnginePage *page)
{
    // Pages that name no charset (the page file names none) are UTF-8.
    page->settings()->setDefaultTextEncoding(QStringLiteral("UTF-8"));
}

EntryPage::EntryPage(QWebEngineProfile *profile, const QUrl &pageFile, QObject *parent)
    : QuietPage(profile, parent), pageFile_(pageFile)
{
    QWebEngineSettings *settings = this->settings();
    UseUtf8ByDefault(this);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // The page file is local while a body's images are on the web; what may
    // load at all is up to BodyRequests.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    setUrlRequestInterceptor(new BodyRequests(this));
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
}

bool EntryPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The view shows the page file the program points it at, and nothing
    // else: a link the user clicks goes to the user's web browser, which
    // keeps its history and has room to read in. Frames of any kind, forms,
    // refreshes and redirects would show or send something other than the
    // body.
    if (isMainFrame && type == NavigationTypeTyped && url == pageFile_)
        return true;
    // A link within the body itself only moves the view along it.
    if (isMainFrame && type == NavigationTypeLinkClicked && url.adjusted(QUrl::RemoveFragment) == pageFile_)
        return true;
    if (isMainFrame && type == NavigationTypeLinkClicked && followLink) {
        followLink(url);
        return false;
    }
    emit refused(url);
    return false;
}

} // namespace Tovrel
