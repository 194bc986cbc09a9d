#pragma once

#include "app/Preferences.h"
#include "notifications/NotificationChoice.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace Tovrel {

class DesktopNotifier;
class Error;

// What the dialog 订阅网址 was given.
struct Subscription {
    QString address;
    QString remark; // empty: watched under the feed's title
};

// Everything the window asks of the desktop around it. The program uses
// RealDesktop; tests put a recorder in its place.
class Desktop {
public:
    virtual ~Desktop() = default;
    // A modal information box with one OK button, owned by the active window.
    virtual void showNotice(const QString &text, const QString &title) = 0;
    // A modal error box with one OK button, owned by the active window; text
    // is the error's message as the box shows it.
    virtual void showError(const QString &text, const QString &title, const Error &error) = 0;
    // Asks the user's web browser to open the address, and returns at once,
    // without waiting for the browser. When none opens it, failed is called
    // with the error (Browser) from the event loop, later.
    virtual void openUrl(const QUrl &url, const std::function<void(const Error &)> &failed) = 0;
    // A modal question box with the buttons 确定 and 取消, 取消 the default,
    // owned by the active window; true when the user chose 确定.
    virtual bool askQuestion(const QString &text, const QString &title) = 0;
    // The dialog 修改备注 holding remark; what it holds when the user chose
    // 确定, nothing when the user cancelled.
    virtual std::optional<QString> askRemark(const QString &remark) = 0;
    // The dialog 订阅网址; what it holds when the user chose 确定.
    virtual std::optional<Subscription> askSubscription() = 0;
    // The dialog 设置 holding the preferences given; what it holds when the
    // user chose 确定.
    virtual std::optional<Preferences> askPreferences(const Preferences &preferences) = 0;
    // A modal list of choices, each plain text, the first chosen; the place
    // of the one the user chose, nothing when the user cancelled.
    virtual std::optional<qsizetype> askChoice(const QString &title, const QString &text,
                                               const QStringList &choices) = 0;
    // A dialog choosing where to save a file, suggesting suggestedPath; the
    // path chosen, nothing when the user cancelled. filter is in the form
    // QFileDialog takes.
    virtual std::optional<QString> askSaveFileName(const QString &title, const QString &suggestedPath,
                                                   const QString &filter) = 0;
    // A dialog choosing an existing file, starting in folder; the path chosen.
    virtual std::optional<QString> askOpenFileName(const QString &title, const QString &folder,
                                                   const QString &filter) = 0;
    // A desktop notification of plain texts; activating it runs onActivated
    // in the event loop, and a choice, where the service offers choices, its
    // own. Nothing waits for it and nothing fails: without a notification
    // service nothing is shown.
    virtual void notify(const QString &summary, const QString &body, std::function<void()> onActivated,
                        QList<NotificationChoice> choices) = 0;
    // Whether the program runs as the system administrator (root).
    virtual bool runsAsAdministrator() = 0;
};

// The box RealDesktop shows: one OK button, owned by the active window. Its
// text may come from a feed, a server or a file, and is shown as it stands,
// never as markup.
std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString &text, const QString &title);
// The question box RealDesktop shows: a message box whose buttons are 确定
// and 取消, 取消 the default and the answer of Esc.
std::unique_ptr<QMessageBox> MakeQuestionBox(const QString &text, const QString &title);

class RealDesktop : public Desktop {
public:
    RealDesktop();
    ~RealDesktop() override;

    void showNotice(const QString &text, const QString &title) override;
    void showError(const QString &text, const QString &title, const Error &error) override;
    void openUrl(const QUrl &url, const std::function<void(const Error &)> &failed) override;
    bool askQuestion(const QString &text, const QString &title) override;
    std::optional<QString> askRemark(const QString &remark) override;
    std::optional<Subscription> askSubscription() override;
    std::optional<Preferences> askPreferences(const Preferences &preferences) override;
    std::optional<qsizetype> askChoice(const QString &title, const QString &text, const QStringList &choices) override;
    std::optional<QString> askSaveFileName(const QString &title, const QString &suggestedPath,
                                           const QString &filter) override;
    std::optional<QString> askOpenFileName(const QString &title, const QString &folder, const QString &filter) override;
    bool runsAsAdministrator() override;
    void notify(const QString &summary, const QString &body, std::function<void()> onActivated,
                QList<NotificationChoice> choices) override;

private:
    // Made when first needed: the session bus is asked for then.
    std::unique_ptr<DesktopNotifier> notifier_;
};

} // namespace Tovrel
