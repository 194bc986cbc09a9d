#pragma once

#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <memory>

namespace Tovrel {

class Error;

// Everything the window asks of the desktop around it. The program uses
// RealDesktop; tests put a recorder in its place.
class Desktop {
public:
    virtual ~Desktop() = default;
    // A modal information box with one OK button, owned by the active window.
    virtual void ShowNotice(const QString &text, const QString &title) = 0;
    // A modal error box with one OK button, owned by the active window; text
    // is the error's message as the box shows it.
    virtual void ShowError(const QString &text, const QString &title, const Error &error) = 0;
    // Opens the address in the user's web browser; false when none starts.
    virtual bool OpenUrl(const QUrl &url) = 0;
};

// The box RealDesktop shows: one OK button, owned by the active window. Its
// text may come from a feed, a server or a file, and is shown as it stands,
// never as markup.
std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString &text, const QString &title);

class RealDesktop : public Desktop {
public:
    void ShowNotice(const QString &text, const QString &title) override;
    void ShowError(const QString &text, const QString &title, const Error &error) override;
    bool OpenUrl(const QUrl &url) override;
};

} // namespace Tovrel
