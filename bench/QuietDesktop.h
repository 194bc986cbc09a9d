#pragma once

#include "app/Desktop.h"

#include <QStringList>

// The benchmark's desktop: nothing may wait for a user, so boxes are only
// recorded (and written to the standard error), no browser is started, and
// every question and dialog is answered as if cancelled.
class QuietDesktop : public Tovrel::Desktop {
public:
    QStringList boxes;

    void ShowNotice(const QString &text, const QString &title) override { record(title, text); }
    void ShowError(const QString &text, const QString &title, const Tovrel::Error &) override { record(title, text); }
    void OpenUrl(const QUrl &, const std::function<void(const Tovrel::Error &)> &) override {}
    bool askQuestion(const QString &text, const QString &title) override
    {
        record(title, text);
        return false;
    }
    std::optional<QString> askRemark(const QString &) override { return std::nullopt; }
    std::optional<QString> askSaveFileName(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> askOpenFileName(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    void notify(const QString &, const QString &, std::function<void()>) override {}
    bool runsAsAdministrator() override { return false; }

private:
    void record(const QString &title, const QString &text)
    {
        boxes << title + QStringLiteral(": ") + text;
        qWarning("box shown: %s", qPrintable(boxes.last()));
    }
};
