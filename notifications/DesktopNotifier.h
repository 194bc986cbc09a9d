#pragma once

#include "notifications/NotificationChoice.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QDBusPendingCall;

namespace Tovrel {

// Shows notifications through the desktop's notification service
// (org.freedesktop.Notifications) on bus, the session bus in the program.
// The user sees one at a time: each replaces the one shown before. Each
// carries the program's icon: by name, and as the file installed under
// that name where one is.
//
// Nothing waits and nothing fails: every call is answered in the event
// loop, and without a bus or a service, or with a service that errs or
// does not answer, no notification is shown and nothing is said.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);

    // summary and body are plain text. onActivated runs, in the event loop,
    // each time the user activates this notification, and a choice's chosen
    // each time the user chooses it, until the notification is closed or
    // replaced. The choices are offered only where the service shows
    // actions.
    void notify(const QString &summary, const QString &body, std::function<void()> onActivated = {},
                QList<NotificationChoice> choices = {});

private slots:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id);

private:
    struct Notification {
        QString summary;
        QString body;
        std::function<void()> onActivated;
        QList<NotificationChoice> choices;
    };
    enum class Capabilities { Unknown, Asking, Known };

    void askCapabilities();
    void sendWaiting();
    QStringList actionsOf(const Notification &notification) const;
    void whenAnswered(const QDBusPendingCall &call, std::function<void(const QDBusPendingCall &)> answered);

    QDBusConnection bus_;
    // The program's icon as a file, to show where the service finds no
    // icon by the program's name; empty when none is installed.
    QString iconFile_;
    Capabilities capabilities_ = Capabilities::Unknown;
    bool readsMarkup_ = false;  // the service reads markup in the body
    bool showsActions_ = false; // the service shows actions besides the default
    // The latest notification not yet sent: it waits for the capabilities,
    // and for the id of the one before, which it replaces.
    std::optional<Notification> waiting_;
    bool sending_ = false;
    uint shownId_ = 0; // 0: none shown
    // What the notification shown does: activated, and its choices where
    // they were offered.
    std::function<void()> onShownActivated_;
    QList<NotificationChoice> shownChoices_;
};

} // namespace Tovrel
