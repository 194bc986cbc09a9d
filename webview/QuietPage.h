#pragma once

#include <QWebEnginePage>
#include <functional>

namespace Tovrel {

// A page that never takes the window from the user. Its scripts' alert,
// confirm and prompt boxes and "leave this page?" questions are not shown,
// but answered at once as a box the user dismissed, so a page that asks
// again and again cannot hold up the window; it asks for no files. A link
// meant for a new window (target="_blank", a middle or Ctrl click) goes to
// openNewWindow: the view itself never opens a window.
class QuietPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit QuietPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    std::function<void(const QUrl &)> openNewWindow;

signals:
    // A script's box that was answered without being shown.
    void dialogDismissed();

protected:
    void javaScriptAlert(const QUrl &origin, const QString &message) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &message) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &message, const QString &defaultValue,
                          QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
};

} // namespace Tovrel
