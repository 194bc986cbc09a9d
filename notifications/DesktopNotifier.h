#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QDBusPendingCall;

namespace Tovrel {

// Shows notifications through the desktop's notification service
// (org.freedesktop.Notifications) on bus, the session bus in the program.
// The user sees one at a time: each replaces the one shown before.
//
// Nothing waits and nothing fails: every call is answered in the event
// loop, and without a bus or a service, or with a service that errs or
// does not answer, no notification is shown and nothing is said.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);

    // summary and body are plain text. onActivated runs, in the event loop,
    // each time the user activates this notification, until it is closed
    // or replaced.
    void notify(const QString &summary, const QString &body, std::function<void()> onActivated = {});

private slots:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id);

private:
    struct Notification {
        QString summary;
        QString body;
        std::function<void()> onActivated;
    };
    enum class BodyFormat { Unknown, Asking, PlainText, Markup };

    void askBodyFormat();
    void sendWaiting();
    void whenAnswered(const QDBusPendingCall &call, std::function<void(const QDBusPendingCall &)> answered);

    QDBusConnection bus_;
    BodyFormat bodyFormat_ = BodyFormat::Unknown;
    // The latest notification not yet sent: it waits for the body format,
    // and for the id of the one before, which it replaces.
    std::optional<Notification> waiting_;
    bool sending_ = false;
    uint shownId_ = 0; // 0: none shown
    std::function<void()> onShownActivated_;
};

} // namespace Tovrel
