#include "notifications/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace Tovrel {

namespace {

struct NotifierText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Notifications)
};

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = kService;
const QString kAppName = QStringLiteral("Quenlar Tovrel");
// The icon and the desktop entry the package installs go by this name.
const QString kAppId = QStringLiteral("org.tovrel.QuenlarTovrel");
const QString kDefaultAction = QStringLiteral("default");

// Activating the notification runs the default action; some services
// show its label.
QStringList Actions()
{
    return {kDefaultAction, NotifierText::tr("Open")};
}

QDBusMessage ServiceCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// A service that reads markup in the body would take a title's "<b>" for
// bold or "&amp;" for "&": escaped, the text shows as it stands.
QString EscapedMarkup(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': escaped += QLatin1String("&amp;"); break;
        case u'<': escaped += QLatin1String("&lt;"); break;
        case u'>': escaped += QLatin1String("&gt;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent) : QObject(parent), bus_(bus)
{
    if (!bus_.isConnected())
        return;
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint)));
    askBodyFormat();
}

void DesktopNotifier::notify(const QString &summary, const QString &body, std::function<void()> onActivated)
{
    if (!bus_.isConnected())
        return;
    waiting_ = Notification{summary, body, std::move(onActivated)};
    sendWaiting();
}

void DesktopNotifier::askBodyFormat()
{
    bodyFormat_ = BodyFormat::Asking;
    whenAnswered(bus_.asyncCall(ServiceCall(QStringLiteral("GetCapabilities"))), [this](const QDBusPendingCall &call) {
        const QDBusPendingReply<QStringList> capabilities = call;
        if (capabilities.isError()) {
            // Asked again for the next notification: the service may
            // start after the program.
            bodyFormat_ = BodyFormat::Unknown;
            waiting_.reset();
            return;
        }
        bodyFormat_ =
            capabilities.value().contains(QStringLiteral("body-markup")) ? BodyFormat::Markup : BodyFormat::PlainText;
        sendWaiting();
    });
}

void DesktopNotifier::sendWaiting()
{
    if (!waiting_ || sending_ || bodyFormat_ == BodyFormat::Asking)
        return;
    if (bodyFormat_ == BodyFormat::Unknown) {
        askBodyFormat();
        return;
    }
    Notification notification = std::move(*waiting_);
    waiting_.reset();
    QDBusMessage call = ServiceCall(QStringLiteral("Notify"));
    call << kAppName << shownId_ << kAppId << notification.summary
         << (bodyFormat_ == BodyFormat::Markup ? EscapedMarkup(notification.body) : notification.body) << Actions()
         << QVariantMap{{QStringLiteral("desktop-entry"), kAppId}} << -1;
    sending_ = true;
    whenAnswered(bus_.asyncCall(call),
                 [this, onActivated = std::move(notification.onActivated)](const QDBusPendingCall &answer) {
                     sending_ = false;
                     const QDBusPendingReply<uint> id = answer;
                     if (!id.isError()) {
                         shownId_ = id.value();
                         onShownActivated_ = onActivated;
                     }
                     sendWaiting();
                 });
}

void DesktopNotifier::whenAnswered(const QDBusPendingCall &call, std::function<void(const QDBusPendingCall &)> answered)
{
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, answered = std::move(answered)] {
        watcher->deleteLater();
        answered(*watcher);
    });
}

void DesktopNotifier::actionInvoked(uint id, const QString &actionKey)
{
    if (id != 0 && id == shownId_ && actionKey == kDefaultAction && onShownActivated_)
        onShownActivated_();
}

void DesktopNotifier::notificationClosed(uint id)
{
    if (id == 0 || id != shownId_)
        return;
    shownId_ = 0;
    onShownActivated_ = {};
}

} // namespace Tovrel
