// Notifications through a notification service on a bus of the test's own.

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

    void aNotificationAsTheServiceReceivesIt()
    {
        NotifyingDesktop desktop;
        VERIFY_STARTED(desktop);
        QVERIFY(desktop.service.isRegistered());
        desktop.notifier.notify(QStringLiteral("小明 发表了新日志"), QStringLiteral("春游\n…"));
        QVERIFY(desktop.received(1));
        const FakeNotificationService::Notification &shown = desktop.service.received().front();
        QCOMPARE(shown.appName, QStringLiteral("Quenlar Tovrel"));
        QCOMPARE(shown.replacesId, 0u);
        QCOMPARE(shown.appIcon, QStringLiteral("org.tovrel.QuenlarTovrel"));
        QCOMPARE(shown.summary, QStringLiteral("小明 发表了新日志"));
        QCOMPARE(shown.body, QStringLiteral("春游\n…"));
        QCOMPARE(shown.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        QCOMPARE(shown.hints,
                 (QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("org.tovrel.QuenlarTovrel")}}));
        QCOMPARE(shown.expireTimeout, -1);
    }

    void eachNotificationReplacesTheOneBefore()
    {
        NotifyingDesktop desktop;
        VERIFY_STARTED(desktop);
        int firstActivated = 0;
        int lastActivated = 0;
        desktop.notifier.notify(QStringLiteral("1"), {}, [&] { ++firstActivated; });
        QVERIFY(desktop.received(1));
        desktop.notifier.notify(QStringLiteral("2"), {});
        QVERIFY(desktop.received(2));
        desktop.notifier.notify(QStringLiteral("3"), {}, [&] { ++lastActivated; });
        QVERIFY(desktop.received(3));
        QCOMPARE(desktop.service.received().at(1).replacesId, 1u);
        QCOMPARE(desktop.service.received().at(2).replacesId, 1u);
        QCOMPARE(desktop.service.capabilityQueries(), 1);

        desktop.service.invokeAction(1, QStringLiteral("default"));
        QVERIFY(desktop.signalsDelivered());
        QCOMPARE(firstActivated, 0);
        QCOMPARE(lastActivated, 1);
    }

    void theBodyIsEscapedOnlyForAServiceThatReadsMarkup_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("sent");
        const QStringList plain{QStringLiteral("body"), QStringLiteral("actions")};
        const QStringList markup{QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")};
        QTest::newRow("plain text service") << plain << "<b>a</b> & b > c"
                                            << "<b>a</b> & b > c";
        QTest::newRow("markup service") << markup << "<b>a</b> & b > c"
                                        << "&lt;b&gt;a&lt;/b&gt; &amp; b &gt; c";
        QTest::newRow("markup service, an entity") << markup << "&amp;\n&#60;"
                                                   << "&amp;amp;\n&amp;#60;";
        QTest::newRow("markup service, nothing to escape") << markup << "春游 \"x\""
                                                           << "春游 \"x\"";
    }
    void theBodyIsEscapedOnlyForAServiceThatReadsMarkup()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        QFETCH(QString, sent);
        NotifyingDesktop desktop(capabilities);
        VERIFY_STARTED(desktop);
        const QString summary = QStringLiteral("<i>summary</i> &amp;");
        desktop.notifier.notify(summary, body);
        QVERIFY(desktop.received(1));
        QCOMPARE(desktop.service.received().front().body, sent);
        QCOMPARE(desktop.service.received().front().summary, summary);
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
        desktop.notifier.notify(QStringLiteral("s"), QStringLiteral("b"), [&] { ++activated; });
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
