#pragma once

// The desktop of a window that nobody sits at: it records the message boxes,
// questions, dialogs, addresses and notifications instead of showing them,
// and answers as the test sets. Window tests and the benchmark's windows use
// it; it needs no browser engine.

#include "app/Desktop.h"
#include "core/Error.h"
#include "notifications/DesktopNotifier.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace Tovrel {
class LineListView;
class ListBox;
} // namespace Tovrel

struct Box {
    QString kind; // "notice", "error" or "question"
    QString text;
    QString title;
    bool operator==(const Box &) const = default;
};

// A file dialog the window asked for.
struct FileDialogAsked {
    QString kind; // "save" or "open"
    QString title;
    QString path; // the suggested file, or the folder to start in
    QString filter;
};

// Records what the window shows and asks instead of showing it. Questions
// and dialogs take their answers from the queues, in order; with none
// queued the user cancels.
class RecordingDesktop : public Tovrel::Desktop {
public:
    QList<Box> boxes;
    QList<Tovrel::Error> errorsShown;
    QList<QUrl> opened;
    bool browserStarts = true; // false: each address is a failure, given at once
    // When set, pages are opened through it too, once recorded.
    std::function<void(const QUrl &, const std::function<void(const Tovrel::Error &)> &)> opener;
    bool administrator = false;
    QList<bool> questionAnswers;                 // true: 确定
    QList<std::optional<QString>> remarkAnswers; // the text when 确定 is chosen
    QList<std::optional<QString>> fileAnswers;   // for save and open dialogs alike
    QStringList remarksAsked;                    // the remark each rename dialog held
    QList<std::optional<Tovrel::Subscription>> subscriptionAnswers;
    QList<std::optional<Tovrel::Preferences>> preferencesAnswers; // what 设置 holds when 确定 is chosen
    QList<Tovrel::Preferences> preferencesAsked;                  // what each 设置 dialog held
    QList<std::optional<qsizetype>> choiceAnswers;                // the place chosen
    QList<QStringList> choicesAsked;
    QList<FileDialogAsked> fileDialogs;

    void showNotice(const QString &text, const QString &title) override
    {
        boxes.append({QStringLiteral("notice"), text, title});
    }
    void showError(const QString &text, const QString &title, const Tovrel::Error &error) override
    {
        boxes.append({QStringLiteral("error"), text, title});
        errorsShown.append(error);
    }
    void openUrl(const QUrl &url, const std::function<void(const Tovrel::Error &)> &failed) override
    {
        if (browserStarts)
            opened.append(url);
        else
            failed(Tovrel::Error(Tovrel::Error::Kind::Browser, QStringLiteral("no browser"), url.toString()));
        if (opener)
            opener(url, failed);
    }
    bool askQuestion(const QString &text, const QString &title) override
    {
        boxes.append({QStringLiteral("question"), text, title});
        return !questionAnswers.isEmpty() && questionAnswers.takeFirst();
    }
    std::optional<QString> askRemark(const QString &remark) override
    {
        remarksAsked.append(remark);
        return remarkAnswers.isEmpty() ? std::nullopt : remarkAnswers.takeFirst();
    }
    std::optional<Tovrel::Subscription> askSubscription() override
    {
        return subscriptionAnswers.isEmpty() ? std::nullopt : subscriptionAnswers.takeFirst();
    }
    std::optional<Tovrel::Preferences> askPreferences(const Tovrel::Preferences &preferences) override
    {
        preferencesAsked.append(preferences);
        return preferencesAnswers.isEmpty() ? std::nullopt : preferencesAnswers.takeFirst();
    }
    std::optional<qsizetype> askChoice(const QString &, const QString &, const QStringList &choices) override
    {
        choicesAsked.append(choices);
        return choiceAnswers.isEmpty() ? std::nullopt : choiceAnswers.takeFirst();
    }
    std::optional<QString> askSaveFileName(const QString &title, const QString &suggestedPath,
                                           const QString &filter) override
    {
        fileDialogs.append({QStringLiteral("save"), title, suggestedPath, filter});
        return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
    }
    std::optional<QString> askOpenFileName(const QString &title, const QString &folder, const QString &filter) override
    {
        fileDialogs.append({QStringLiteral("open"), title, folder, filter});
        return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
    }
    // Notifications go to the notifier when a test gives one (the real one,
    // on a bus of the test's own); they are only recorded otherwise.
    struct Notification {
        QString summary;
        QString body;
        std::function<void()> onActivated;
        QList<Tovrel::NotificationChoice> choices;
    };
    QList<Notification> notifications;
    Tovrel::DesktopNotifier *notifier = nullptr;
    void notify(const QString &summary, const QString &body, std::function<void()> onActivated,
                QList<Tovrel::NotificationChoice> choices) override
    {
        if (notifier)
            notifier->notify(summary, body, onActivated, choices);
        notifications.append({summary, body, onActivated, choices});
    }
    bool runsAsAdministrator() override { return administrator; }
    // The texts of the error boxes shown.
    QStringList errors() const;
    QList<Tovrel::Error::Kind> errorKinds() const;
    void clear()
    {
        boxes.clear();
        errorsShown.clear();
    }
};

// Clicks a line of a list as the user does.
void ClickLine(Tovrel::LineListView *list, int row);
