#include "app/EntryPage.h"

#include "feed/PageFile.h"

#include <QWebEngineFullScreenRequest>
#include <QWebEngineSettings>

namespace Tovrel {

void UseUtf8ByDefault(QWebEnginePage *page)
{
    // Pages that name no charset (the page file names none) are UTF-8.
    page->settings()->setDefaultTextEncoding(QStringLiteral("UTF-8"));
}

EntryPage::EntryPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    QWebEngineSettings *settings = this->settings();
    UseUtf8ByDefault(this);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // The page file is local while a body's images are on the web; with
    // scripts off, only such subresources can make use of this.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
}

bool EntryPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(isMainFrame);
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    // The program itself points the view at the page file.
    return type == NavigationTypeTyped && url == PageFileUrl();
}

QWebEnginePage *EntryPage::createWindow(WebWindowType)
{
    return nullptr; // links that ask for a new window open nothing
}

} // namespace Tovrel
