// Notifications through a notification service on a bus of the test's own.

#include "Environment.h"
#include "FakeNotificationService.h"
#include "PrivateBus.h"
#include "notifications/DesktopNotifier.h"

#include <QDBusConnectionInterface>
#include <QtTest>

using namespace Tovrel;

namespace {

constexpr int kWaitMs = 30000;
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kMarkerAction = QStringLiteral("marker");
const QString kAppId = QStringLiteral("org.tovrel.QuenlarTovrel");

// Counts the runs of each callback a test gives, by name.
struct Runs {
    QMap<QString, int> counts;
    std::function<void()> of(const QString &name)
    {
        return [this, name] { ++counts[name]; };
    }
};

} // namespace

// Signals reach a connection in the order the service sends them, so once
// the marker the service sends last has arrived, the notifier has seen
// every signal sent before it.
class SignalMarker : public QObject {
    Q_OBJECT

public:
    explicit SignalMarker(QDBusConnection connection)
    {
        connection.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                           SLOT(actionInvoked(uint, QString)));
    }
    bool arrived = false;

private slots:
    void actionInvoked(uint, const QString &actionKey) { arrived = arrived || actionKey == kMarkerAction; }
};

// A bus of the test's own with the program's connection to it; the
// notification service on a connection of its own, as another process.
struct Desktop {
    PrivateBus bus;
    QDBusConnection program = bus.connection(QStringLiteral("program"));
    QDBusConnection serviceConnection = bus.connection(QStringLiteral("service"));
};

// The desktop with its notification service, and the notifier under test.
struct NotifyingDesktop : Desktop {
    explicit NotifyingDesktop(const QStringList &capabilities = {QStringLiteral("body"), QStringLiteral("actions")})
        : service(serviceConnection, capabilities), notifier(program), marker(program)
    {
    }
    FakeNotificationService service;
    DesktopNotifier notifier;
    SignalMarker marker;

    bool received(int count)
    {
        return QTest::qWaitFor([&] { return service.received().size() >= count; }, kWaitMs)
            && service.received().size() == count;
    }
    // Waits until the notifier has seen every signal the service has sent.
    bool signalsDelivered()
    {
        marker.arrived = false;
        service.invokeAction(0, kMarkerAction);
        return QTest::qWaitFor([&] { return marker.arrived; }, kWaitMs);
    }
};

#define VERIFY_STARTED(desktop)                                                                                        \
    QVERIFY2(!(desktop).bus.address().isEmpty(), qPrintable((desktop).bus.errors()));                                  \
    QVERIFY((desktop).program.isConnected())

class DesktopNotifierTest : public QObject {
    Q_OBJECT

private slots:
    // Whatever happens to the service, the notifier says nothing.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // The icon goes by the program's name, and as the file installed under
    // that name where the desktop looks for icons.
    void aNotificationAsTheServiceReceivesIt_data()
    {
        QTest::addColumn<QString>("installedIn"); // XDG_DATA_HOME or XDG_DATA_DIRS; empty: nowhere
        QTest::newRow("icon installed for every user") << "dirs";
        QTest::newRow("icon installed for the user") << "home";
        QTest::newRow("no icon installed") << "";
    }
    void aNotificationAsTheServiceReceivesIt()
    {
        QFETCH(QString, installedIn);
        QTemporaryDir data;
        const Environment home("XDG_DATA_HOME", data.filePath(QStringLiteral("home")));
        const Environment dirs("XDG_DATA_DIRS", data.filePath(QStringLiteral("dirs")));
        QString icon;
        if (!installedIn.isEmpty()) {
            icon = data.filePath(installedIn + QStringLiteral("/icons/hicolor/scalable/apps/") + kAppId
                                 + QStringLiteral(".svg"));
            QVERIFY(QDir().mkpath(QFileInfo(icon).path()));
            QFile file(icon);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("<svg/>") == 6);
        }
        NotifyingDesktop desktop;
        VERIFY_STARTED(desktop);
        QVERIFY(desktop.service.isRegistered());
        desktop.notifier.notify(QStringLiteral("小明 发表了新日志"), QStringLiteral("春游\n…"));
        QVERIFY(desktop.received(1));
        const FakeNotificationService::Notification &shown = desktop.service.received().front();
        QCOMPARE(shown.appName, QStringLiteral("Quenlar Tovrel"));
        QCOMPARE(shown.replacesId, 0u);
        QCOMPARE(shown.appIcon, kAppId);
        QCOMPARE(shown.summary, QStringLiteral("小明 发表了新日志"));
        QCOMPARE(shown.body, QStringLiteral("春游\n…"));
        QCOMPARE(shown.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        QVariantMap hints{{QStringLiteral("desktop-entry"), kAppId}};
        if (!installedIn.isEmpty())
            hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(icon).toString());
        QCOMPARE(shown.hints, hints);
        QCOMPARE(shown.expireTimeout, -1);
    }

    // Each choice is an action of its own where the service shows actions;
    // elsewhere only activating the notification does anything.
    void choicesWhereTheServiceShowsActions_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("invoked");
        QTest::addColumn<QString>("runs"); // the callback that runs; empty: none
        const QStringList actions{QStringLiteral("body"), QStringLiteral("actions")};
        const QStringList offered{"default", "Open", "choice-0", "甲 <b>&amp;", "choice-1", "乙"};
        const QStringList noActions{QStringLiteral("body"), QStringLiteral("body-markup")};
        const QStringList defaultOnly{"default", "Open"};
        QTest::newRow("the first choice") << actions << offered << "choice-0"
                                          << "甲";
        QTest::newRow("the second choice") << actions << offered << "choice-1"
                                           << "乙";
        QTest::newRow("activated") << actions << offered << "default"
                                   << "activated";
        QTest::newRow("a choice never offered") << actions << offered << "choice-2"
                                                << "";
        QTest::newRow("another action") << actions << offered << "choice-"
                                        << "";
        QTest::newRow("no actions, activated") << noActions << defaultOnly << "default"
                                               << "activated";
        QTest::newRow("no actions, a choice") << noActions << defaultOnly << "choice-0"
                                              << "";
    }
    void choicesWhereTheServiceShowsActions()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QStringList, actions);
        QFETCH(QString, invoked);
        QFETCH(QString, runs);
        NotifyingDesktop desktop(capabilities);
        VERIFY_STARTED(desktop);
        Runs ran;
        // A label is plain text, never markup, whatever the body is.
        desktop.notifier.notify(QStringLiteral("s"), QStringLiteral("b"), ran.of(QStringLiteral("activated")),
                                {{QStringLiteral("甲 <b>&amp;"), ran.of(QStringLiteral("甲"))},
                                 {QStringLiteral("乙"), ran.of(QStringLiteral("乙"))}});
        QVERIFY(desktop.received(1));
        QCOMPARE(desktop.service.received().front().actions, actions);
        desktop.service.invokeAction(1, invoked);
        QVERIFY(desktop.signalsDelivered());
        QCOMPARE(ran.counts, (runs.isEmpty() ? QMap<QString, int>{} : QMap<QString, int>{{runs, 1}}));
    }

    void eachNotificationReplacesTheOneBefore()
    {
        NotifyingDesktop desktop;
        VERIFY_STARTED(desktop);
        Runs ran;
        desktop.notifier.notify(QStringLiteral("1"), {}, ran.of(QStringLiteral("first")),
                                {{QStringLiteral("a"), ran.of(QStringLiteral("first's a"))},
                                 {QStringLiteral("b"), ran.of(QStringLiteral("first's b"))}});
        QVERIFY(desktop.received(1));
        desktop.notifier.notify(QStringLiteral("2"), {});
        QVERIFY(desktop.received(2));
        desktop.notifier.notify(QStringLiteral("3"), {}, ran.of(QStringLiteral("last")),
                                {{QStringLiteral("a"), ran.of(QStringLiteral("last's a"))}});
        QVERIFY(desktop.received(3));
        QCOMPARE(desktop.service.received().at(1).replacesId, 1u);
        QCOMPARE(desktop.service.received().at(2).replacesId, 1u);
        QCOMPARE(desktop.service.capabilityQueries(), 1);

        for (const char *action : {"default", "choice-0", "choice-1"})
            desktop.service.invokeAction(1, QString::fromLatin1(action));
        QVERIFY(desktop.signalsDelivered());
        QCOMPARE(ran.counts, (QMap<QString, int>{{"last", 1}, {"last's a", 1}}));
    }

    // The body is escaped for a service that reads markup in it. The
    // summary is plain text to the protocol, and such services mostly show
    // it as it stands, an escape too, yet some read markup in it: it goes
    // without markup's characters, which show alike either way.
    void markupIsEscapedOnlyForAServiceThatReadsIt_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("text"); // given as the summary and as the body
        QTest::addColumn<QString>("summarySent");
        QTest::addColumn<QString>("bodySent");
        const QStringList plain{QStringLiteral("body"), QStringLiteral("actions")};
        const QStringList markup{QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")};
        QTest::newRow("plain text service") << plain << "<b>a</b> & b > c"
                                            << "<b>a</b> & b > c"
                                            << "<b>a</b> & b > c";
        QTest::newRow("markup service") << markup << "<b>a</b> & b > c"
                                        << "＜b＞a＜/b＞ ＆ b ＞ c"
                                        << "&lt;b&gt;a&lt;/b&gt; &amp; b &gt; c";
        QTest::newRow("markup service, an entity") << markup << "&amp;\n&#60;"
                                                   << "＆amp;\n＆#60;"
                                                   << "&amp;amp;\n&amp;#60;";
        QTest::newRow("markup service, nothing to escape") << markup << "春游 \"x\""
                                                           << "春游 \"x\""
                                                           << "春游 \"x\"";
    }
    void markupIsEscapedOnlyForAServiceThatReadsIt()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, text);
        QFETCH(QString, summarySent);
        QFETCH(QString, bodySent);
        NotifyingDesktop desktop(capabilities);
        VERIFY_STARTED(desktop);
        desktop.notifier.notify(text, text);
        QVERIFY(desktop.received(1));
        QCOMPARE(desktop.service.received().front().summary, summarySent);
        QCOMPARE(desktop.service.received().front().body, bodySent);
    }

    void activationRunsTheCallbackOfOurNotification_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<QString>("actionKey");
        QTest::addColumn<int>("runs");
        QTest::newRow("ours, activated") << 1u << "default" << 1;
        QTest::newRow("ours, another action") << 1u << "snooze" << 0;
        QTest::newRow("another program's") << 7u << "default" << 0;
        QTest::newRow("no id") << 0u << "default" << 0;
    }
    void activationRunsTheCallbackOfOurNotification()
    {
        QFETCH(uint, id);
        QFETCH(QString, actionKey);
        QFETCH(int, runs);
        NotifyingDesktop desktop;
        VERIFY_STARTED(desktop);
        int activated = 0;
        desktop.notifier.notify(QStringLiteral("s"), QStringLiteral("b"), [&] { ++activated; });
        QVERIFY(desktop.received(1));
        desktop.service.invokeAction(id, actionKey);
        QVERIFY(desktop.signalsDelivered());
        QCOMPARE(activated, runs);
    }

    void aClosedNotificationIsForgotten_data()
    {
        QTest::addColumn<bool>("throughTheService");
        QTest::newRow("dismissed by the user") << false;
        QTest::newRow("closed through the service") << true;
    }
    void aClosedNotificationIsForgotten()
    {
        QFETCH(bool, throughTheService);
        NotifyingDesktop desktop;
        VERIFY_STARTED(desktop);
        int activated = 0;
        desktop.notifier.notify(QStringLiteral("s"), QStringLiteral("b"), [&] { ++activated; },
                                {{QStringLiteral("c"), [&] { ++activated; }}});
        QVERIFY(desktop.received(1));
        if (throughTheService) {
            QDBusMessage close =
                QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("CloseNotification"));
            close << 1u;
            const QDBusPendingCall closed = desktop.bus.connection(QStringLiteral("desktop")).asyncCall(close);
            QVERIFY(QTest::qWaitFor([&] { return closed.isFinished(); }, kWaitMs));
            QVERIFY(!closed.isError());
            QCOMPARE(desktop.service.closeRequests(), QList<uint>{1u});
        } else {
            desktop.service.close(1, 2);
        }
        desktop.service.invokeAction(1, QStringLiteral("default"));
        desktop.service.invokeAction(1, QStringLiteral("choice-0"));
        QVERIFY(desktop.signalsDelivered());
        QCOMPARE(activated, 0);

        desktop.notifier.notify(QStringLiteral("s2"), QStringLiteral("b2"));
        QVERIFY(desktop.received(2));
        QCOMPARE(desktop.service.received().at(1).replacesId, 0u);
    }

    void withoutABusNothingHappens()
    {
        const QDBusConnection noBus =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
        QVERIFY(!noBus.isConnected());
        bool activated = false;
        DesktopNotifier notifier(noBus);
        notifier.notify(QStringLiteral("s"), QStringLiteral("b"), [&] { activated = true; });
        QVERIFY(!activated);
        QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
    }

    // The notification sent while no service is on the bus is lost; one
    // sent once a service has started is shown.
    void aServiceThatStartsLaterShowsTheNextNotification()
    {
        Desktop desktop;
        VERIFY_STARTED(desktop);
        DesktopNotifier notifier(desktop.program);
        notifier.notify(QStringLiteral("lost"), {});
        // The program's calls are handled in order: the notifier's question
        // has met no service.
        QVERIFY(!desktop.program.interface()->isServiceRegistered(kService).value());

        FakeNotificationService service(desktop.serviceConnection);
        QVERIFY(service.isRegistered());
        QVERIFY(QTest::qWaitFor(
            [&] {
                notifier.notify(QStringLiteral("shown"), {});
                return !service.received().isEmpty();
            },
            kWaitMs));
        for (const FakeNotificationService::Notification &shown : service.received())
            QCOMPARE(shown.summary, QStringLiteral("shown"));
        QCOMPARE(service.capabilityQueries(), 1);
    }

    void aServiceThatFailsShowsNothing()
    {
        NotifyingDesktop desktop;
        VERIFY_STARTED(desktop);
        desktop.service.setReplies(FakeNotificationService::Replies::Errors);
        int activated = 0;
        desktop.notifier.notify(QStringLiteral("1"), {}, [&] { ++activated; });
        QVERIFY(desktop.received(1));
        desktop.notifier.notify(QStringLiteral("2"), {}, [&] { ++activated; });
        QVERIFY(desktop.received(2));
        QCOMPARE(desktop.service.received().at(1).summary, QStringLiteral("2"));
        QCOMPARE(desktop.service.received().at(1).replacesId, 0u);
        desktop.service.invokeAction(1, QStringLiteral("default"));
        QVERIFY(desktop.signalsDelivered());
        QCOMPARE(activated, 0);
    }

    // Were notify() to wait for the answer, it would wait in vain, as the
    // service answers only when the test tells it to, after notify()
    // returned; the next notification could not know the id.
    void aServiceThatDoesNotAnswerHoldsNothingUp()
    {
        NotifyingDesktop desktop;
        VERIFY_STARTED(desktop);
        desktop.service.setReplies(FakeNotificationService::Replies::Held);
        desktop.notifier.notify(QStringLiteral("1"), {});
        QVERIFY(desktop.received(1));
        desktop.notifier.notify(QStringLiteral("2"), {});
        desktop.notifier.notify(QStringLiteral("3"), {});
        desktop.service.releaseHeld();
        QVERIFY(desktop.received(2));
        QCOMPARE(desktop.service.received().at(1).summary, QStringLiteral("3"));
        QCOMPARE(desktop.service.received().at(1).replacesId, 1u);
        // "3" is still unanswered, and "4" waits behind it, when the test
        // ends: the notifier goes without waiting for either.
        desktop.notifier.notify(QStringLiteral("4"), {});
    }
};

QTEST_GUILESS_MAIN(DesktopNotifierTest)
#include "desktop_notifier_test.moc"
