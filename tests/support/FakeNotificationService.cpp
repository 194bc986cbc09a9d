/*
 * Plays the desktop notification service on the given bus connection, so that tests can see what a
 * client sends and choose how it is answered. Method calls arrive in handleMessage, which replies
 * over the connection itself; a Notify goes on to notify(), which records it and then answers,
 * fails or holds it as replies_ says. Held calls wait in held_ until releaseHeld() answers them.
 * Ids are given out when a reply is made, not when the call arrives, so held calls are numbered
 * after those answered meanwhile.
 */
#include "FakeNotificationService.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = kService;

// A container such as a{sv} can arrive still marshalled inside a QDBusArgument, which only
// qdbus_cast unpacks; a value already decoded is read straight from the variant.
template <typename T>
T Argument(const QVariant &argument)
{
    if (argument.canConvert<QDBusArgument>())
        return qdbus_cast<T>(argument.value<QDBusArgument>());
    return argument.value<T>();
}

} // namespace

FakeNotificationService::FakeNotificationService(const QDBusConnection &connection, const QStringList &capabilities)
    : connection_(connection), capabilities_(capabilities)
{
    // The object comes before the name, so a client that calls as soon as the name appears finds
    // it there. If the path can't be registered, the name isn't requested.
    registered_ = connection_.registerVirtualObject(kPath, this) && connection_.registerService(kService);
}

FakeNotificationService::~FakeNotificationService()
{
    connection_.unregisterService(kService);
    connection_.unregisterObject(kPath);
}

void FakeNotificationService::releaseHeld()
{
    // Emptying held_ first means each call is answered once; a second release sends nothing.
    const QList<QDBusMessage> held = std::exchange(held_, {});
    for (const QDBusMessage &call : held)
        connection_.send(call.createReply(idFor(call)));
}

void FakeNotificationService::invokeAction(uint id, const QString &actionKey)
{
    sendSignal(QStringLiteral("ActionInvoked"), {id, actionKey});
}

void FakeNotificationService::close(uint id, uint reason)
{
    sendSignal(QStringLiteral("NotificationClosed"), {id, reason});
}

QString FakeNotificationService::introspect(const QString &) const
{
    return QStringLiteral(R"(<interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
    <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
    <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/><arg direction="out" type="u"/>
  </method>
  <method name="GetCapabilities"><arg direction="out" type="as"/></method>
  <method name="GetServerInformation">
    <arg direction="out" type="s"/><arg direction="out" type="s"/>
    <arg direction="out" type="s"/><arg direction="out" type="s"/>
  </method>
  <method name="CloseNotification"><arg direction="in" type="u"/></method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface>
)");
}

bool FakeNotificationService::handleMessage(const QDBusMessage &message, const QDBusConnection &)
{
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != kInterface)
        return false;
    const QString method = message.member();
    // The signature check lets notify() read arguments 0 to 7 without checking their number or
    // types.
    if (method == QLatin1String("Notify") && message.signature() == QLatin1String("susssasa{sv}i")) {
        notify(message);
    } else if (method == QLatin1String("GetCapabilities")) {
        ++capabilityQueries_;
        connection_.send(message.createReply(capabilities_));
    } else if (method == QLatin1String("GetServerInformation")) {
        connection_.send(
            message.createReply(QVariantList{QStringLiteral("Fake Notifications"), QStringLiteral("Tovrel tests"),
                                             QStringLiteral("1.0"), QStringLiteral("1.2")}));
    } else if (method == QLatin1String("CloseNotification") && message.signature() == QLatin1String("u")) {
        const uint id = message.arguments().at(0).toUInt();
        closeRequests_ << id;
        connection_.send(message.createReply());
        // The signal follows the reply, and goes out even for an id never issued. Reason 3 is the
        // specification's code for a notification closed by this call.
        close(id, 3);
    } else {
        return false;
    }
    return true;
}

void FakeNotificationService::notify(const QDBusMessage &call)
{
    const QVariantList arguments = call.arguments();
    // Recorded before the reply is chosen, so failed and held calls count as received too.
    received_ << Notification{arguments.at(0).toString(),
                              arguments.at(1).toUInt(),
                              arguments.at(2).toString(),
                              arguments.at(3).toString(),
                              arguments.at(4).toString(),
                              Argument<QStringList>(arguments.at(5)),
                              Argument<QVariantMap>(arguments.at(6)),
                              arguments.at(7).toInt()};
    switch (replies_) {
    case Replies::Ids: connection_.send(call.createReply(idFor(call))); break;
    case Replies::Errors:
        connection_.send(call.createErrorReply(QDBusError::Failed, QStringLiteral("the fake fails as asked")));
        break;
    // The caller stays without a reply until releaseHeld() runs or its own timeout expires.
    case Replies::Held: held_ << call; break;
    }
}

// As the service does: a notification that replaces another keeps its id.
uint FakeNotificationService::idFor(const QDBusMessage &call)
{
    const uint replacesId = call.arguments().at(1).toUInt();
    // With lastId_ at 4, a call replacing 0 gets 5, while one replacing 2 gets 2 and leaves
    // lastId_ alone.
    return replacesId != 0 ? replacesId : ++lastId_;
}

void FakeNotificationService::sendSignal(const QString &name, const QVariantList &arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, name);
    signal.setArguments(arguments);
    connection_.send(signal);
}
