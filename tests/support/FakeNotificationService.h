#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The desktop's notification service (org.freedesktop.Notifications) as a
// test needs it, on a bus the test gives (a PrivateBus's connection): it
// records every notification it is sent, answers as the test sets, and
// sends the signals of a user's clicks and closes when the test says.
class FakeNotificationService : public QDBusVirtualObject {
public:
    struct Notification {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };
    // How Notify is answered: with the notification's id, with an error,
    // or not at all until releaseHeld().
    enum class Replies { Ids, Errors, Held };

    // Takes the service's name on connection; GetCapabilities answers
    // capabilities.
    explicit FakeNotificationService(const QDBusConnection &connection, const QStringList &capabilities = {});
    ~FakeNotificationService() override;

    // False when the name or the object could not be taken.
    bool isRegistered() const { return registered_; }
    void setReplies(Replies replies) { replies_ = replies; }
    // Answers the held calls, in order, with their ids.
    void releaseHeld();

    const QList<Notification> &received() const { return received_; }
    int capabilityQueries() const { return capabilityQueries_; }
    const QList<uint> &closeRequests() const { return closeRequests_; }

    // The signals the service sends when the user clicks or closes.
    void invokeAction(uint id, const QString &actionKey);
    void close(uint id, uint reason);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    void notify(const QDBusMessage &call);
    uint idFor(const QDBusMessage &call);
    void sendSignal(const QString &name, const QVariantList &arguments);

    QDBusConnection connection_;
    QStringList capabilities_;
    bool registered_ = false;
    Replies replies_ = Replies::Ids;
    QList<Notification> received_;
    QList<QDBusMessage> held_;
    int capabilityQueries_ = 0;
    QList<uint> closeRequests_;
    uint lastId_ = 0;
};
