#include "notifications/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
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
// The program's icon as the package installs it, found where the desktop
// looks for icons (XDG_DATA_HOME, XDG_DATA_DIRS).
const QString kIconFile = QStringLiteral("icons/hicolor/scalable/apps/") + kAppId + QStringLiteral(".svg");

QString ChoiceKey(qsizetype index)
{
    return QStringLiteral("choice-") + QString::number(index);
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

// The summary is plain text to the protocol, and most services that read
// markup in the body show it as it stands (an escaped "&amp;" would show as
// such), yet some read markup in it too. With none of markup's three
// characters, it shows alike either way: each becomes its full-width form,
// as Chinese text sets them.
QString WithoutMarkupCharacters(const QString &text)
{
    QString plain = text;
    plain.replace(u'&', u'＆').replace(u'<', u'＜').replace(u'>', u'＞');
    return plain;
}

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent) : QObject(parent), bus_(bus)
{
    if (!bus_.isConnected())
        return;
    iconFile_ = QStandardPaths::locate(QStandardPaths::GenericDataLocation, kIconFile);
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint)));
    askCapabilities();
}

void DesktopNotifier::notify(const QString &summary, const QString &body, std::function<void()> onActivated,
                             QList<NotificationChoice> choices)
{
    if (!bus_.isConnected())
        return;
    waiting_ = Notification{summary, body, std::move(onActivated), std::move(choices)};
    sendWaiting();
}

void DesktopNotifier::askCapabilities()
{
    capabilities_ = Capabilities::Asking;
    whenAnswered(bus_.asyncCall(ServiceCall(QStringLiteral("GetCapabilities"))), [this](const QDBusPendingCall &call) {
        const QDBusPendingReply<QStringList> capabilities = call;
        if (capabilities.isError()) {
            // Asked again for the next notification: the service may
            // start after the program.
            capabilities_ = Capabilities::Unknown;
            waiting_.reset();
            return;
        }
        capabilities_ = Capabilities::Known;
        readsMarkup_ = capabilities.value().contains(QStringLiteral("body-markup"));
        showsActions_ = capabilities.value().contains(QStringLiteral("actions"));
        sendWaiting();
    });
}

void DesktopNotifier::sendWaiting()
{
    if (!waiting_ || sending_ || capabilities_ == Capabilities::Asking)
        return;
    if (capabilities_ == Capabilities::Unknown) {
        askCapabilities();
        return;
    }
    Notification notification = std::move(*waiting_);
    waiting_.reset();
    QVariantMap hints{{QStringLiteral("desktop-entry"), kAppId}};
    // A service that finds no icon by the program's name (one that looks
    // only in folders of its own) shows the file.
    if (!iconFile_.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(iconFile_).toString());
    QDBusMessage call = ServiceCall(QStringLiteral("Notify"));
    call << kAppName << shownId_ << kAppId
         << (readsMarkup_ ? WithoutMarkupCharacters(notification.summary) : notification.summary)
         << (readsMarkup_ ? EscapedMarkup(notification.body) : notification.body) << actionsOf(notification) << hints
         << -1;
    if (!showsActions_)
        notification.choices.clear();
    sending_ = true;
    whenAnswered(bus_.asyncCall(call),
                 [this, onActivated = std::move(notification.onActivated),
                  choices = std::move(notification.choices)](const QDBusPendingCall &answer) {
                     sending_ = false;
                     const QDBusPendingReply<uint> id = answer;
                     if (!id.isError()) {
                         shownId_ = id.value();
                         onShownActivated_ = onActivated;
                         shownChoices_ = choices;
                     }
                     sendWaiting();
                 });
}

// Activating the notification runs the default action; some services show
// its label. The choices follow, where the service shows them.
QStringList DesktopNotifier::actionsOf(const Notification &notification) const
{
    QStringList actions{kDefaultAction, NotifierText::tr("Open")};
    if (!showsActions_)
        return actions;
    for (qsizetype index = 0; index < notification.choices.size(); ++index)
        actions << ChoiceKey(index) << notification.choices.at(index).label;
    return actions;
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
    if (id == 0 || id != shownId_)
        return;
    // A copy runs: what it does may show the next notification, which
    // replaces what is kept of this one.
    std::function<void()> run;
    if (actionKey == kDefaultAction)
        run = onShownActivated_;
    for (qsizetype index = 0; index < shownChoices_.size() && !run; ++index) {
        if (actionKey == ChoiceKey(index))
            run = shownChoices_.at(index).chosen;
    }
    if (run)
        run();
}

void DesktopNotifier::notificationClosed(uint id)
{
    if (id == 0 || id != shownId_)
        return;
    shownId_ = 0;
    onShownActivated_ = {};
    shownChoices_.clear();
}

} // namespace Tovrel
