#include "webview/QuietPage.h"

namespace Tovrel {

namespace {

// The page the engine asks for when a link is meant for a new window. It
// loads nothing: the address of its first navigation goes where the link is
// to open, and the page goes too.
class NewWindowLink : public QWebEnginePage {
public:
    NewWindowLink(QWebEngineProfile *profile, std::function<void(const QUrl &)> open, QObject *parent)
        : QWebEnginePage(profile, parent), open_(std::move(open))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && open_) {
            const std::function<void(const QUrl &)> open = std::exchange(open_, nullptr);
            deleteLater();
            open(url);
        }
        return false;
    }

private:
    std::function<void(const QUrl &)> open_;
};

} // namespace

QuietPage::QuietPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
}

void QuietPage::javaScriptAlert(const QUrl &, const QString &)
{
    emit dialogDismissed();
}

bool QuietPage::javaScriptConfirm(const QUrl &, const QString &)
{
    emit dialogDismissed();
    return false;
}

bool QuietPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *)
{
    emit dialogDismissed();
    return false;
}

QStringList QuietPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    return {};
}

QWebEnginePage *QuietPage::createWindow(WebWindowType)
{
    if (!openNewWindow)
        return nullptr;
    return new NewWindowLink(profile(), openNewWindow, this);
}

} // namespace Tovrel
