// 设置, through the window: the dialog from the watch view's menu and
// Ctrl+,, each preference kept in the preferences file (its owner's alone)
// and read again at the next start, each taking effect at once (the
// check's timer, the check at start-up, notifications to a notification
// service of the test's own, the proxy of the next fetch through a
// forwarding proxy), and a file with values that cannot be used falling
// back to the defaults for them and saying so once.

#include "Environment.h"
#include "FakeNotificationService.h"
#include "ForwardingProxy.h"
#include "HostileReplies.h"
#include "MenuDriver.h"
#include "PreferencesShown.h"
#include "PrivateBus.h"
#include "WindowFixture.h"
#include "model/ReaderModel.h"

#include <QSettings>
#include <sys/stat.h>

using namespace Tovrel;
using namespace std::chrono_literals;

namespace {

const QByteArray kTwoUsers =
    "<list><qq><Name>甲</Name><num>101</num></qq><qq><Name>乙</Name><num>102</num></qq></list>";

// The texts of the program's in the language the test speaks.
QString Text(const char *source)
{
    return QCoreApplication::translate("Tovrel::Preferences", source);
}

// The build's preferences in these tests: a check every 30 minutes, the
// first at start-up, notifications, the environment's proxy.
Preferences Defaults()
{
    Preferences defaults;
    defaults.checkInterval = 30min;
    defaults.checkAtStart = true;
    return defaults;
}

Preferences Changed(const std::function<void(Preferences &)> &change)
{
    Preferences changed = Defaults();
    change(changed);
    return changed;
}

struct Preferring : WindowFixture {
    Preferring() : WindowFixture(kTwoUsers)
    {
        settings.checkInterval = 30min;
        server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("site"), 2)));
        post("101", 2);
        post("102", 2);
    }
    void post(const QString &number, int count)
    {
        serveUser(number, RssFeed(number, NumberedEntries(number + QStringLiteral("-"), count), 8));
    }
    int requestsFor(const QString &number) const
    {
        return server.hits(QStringLiteral("/cgi-bin/cgi_rss_out?uin=") + number);
    }
    QString file() const { return settings.preferencesPath; }
    // Opens the window, active, as a user has it when pressing keys.
    TForm1 &openActive(Engine engine = Engine::Off)
    {
        TForm1 &window = open(engine);
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the window never became active");
        return window;
    }
    // The window of the next start, on the same files.
    TForm1 &reopen(Engine engine = Engine::Off)
    {
        form.reset();
        return openActive(engine);
    }
    // 设置 by its key, the user choosing answer.
    void choose(const std::optional<Preferences> &answer)
    {
        desktop.preferencesAnswers << answer;
        QTest::keyClick(form.get(), Qt::Key_Comma, Qt::ControlModifier);
    }
    // What the next start's 设置 offers.
    Preferences offeredAtTheNextStart()
    {
        reopen();
        choose(std::nullopt);
        return desktop.preferencesAsked.constLast();
    }
    // The preferences the file holds, as "key=value".
    QStringList kept() const
    {
        QSettings read(file(), QSettings::IniFormat);
        QStringList lines;
        for (const QString &key : read.allKeys())
            if (!key.startsWith(QLatin1String("archive/")))
                lines << key + QLatin1Char('=') + read.value(key).toString();
        return lines;
    }
    // Waits for a check, started or about to start, to end.
    bool checked() const
    {
        return QTest::qWaitFor([this] { return !form->model().checking(); }, 30000);
    }
};

// The file's permission bits.
int ModeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the preferences file");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
}

} // namespace

class PreferencesTest : public QObject {
    Q_OBJECT

private slots:
    // 设置 is in the watch view's menu on a line and below the last one, and
    // Ctrl+, opens it; it offers the build's preferences until the user
    // changes them.
    void openingTheDialog_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("a line's menu") << "line";
        QTest::newRow("below the last line") << "below";
        QTest::newRow("Ctrl+,") << "key";
    }
    void openingTheDialog()
    {
        QFETCH(QString, way);
        Preferring f;
        TForm1 &form = f.openActive();
        if (way == QLatin1String("key"))
            QTest::keyClick(&form, Qt::Key_Comma, Qt::ControlModifier);
        else
            UseMenu(
                [&] { RightClick(form.ListBox2, LineCentre(form.ListBox2, way == QLatin1String("line") ? 0 : -1)); },
                Text("Settings…"));
        QCOMPARE(f.desktop.preferencesAsked, QList<Preferences>{Defaults()});
        QCOMPARE(f.desktop.boxes, QList<Box>());
        QVERIFY(!QFile::exists(f.file())); // nothing chosen, nothing kept
    }

    // What the user chooses is kept in the file, whose owner alone may read
    // or write it, and is what 设置 offers at the next start; what is the
    // build's is not kept, and what else the file holds stays.
    void eachPreferenceIsKept_data()
    {
        QTest::addColumn<QByteArray>("before"); // the file before, made readable by all
        QTest::addColumn<Preferences>("chosen");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("the interval") << QByteArray() << Changed([](Preferences &p) { p.checkInterval = 5min; })
                                      << QStringList{"check/interval=5"};
        QTest::newRow("only when asked") << QByteArray() << Changed([](Preferences &p) {
            p.checkInterval = 0min;
            p.checkAtStart = false;
        }) << QStringList{"check/atStart=false", "check/interval=0"};
        QTest::newRow("no check at start-up") << QByteArray() << Changed([](Preferences &p) { p.checkAtStart = false; })
                                              << QStringList{"check/atStart=false"};
        QTest::newRow("no notifications") << QByteArray() << Changed([](Preferences &p) { p.notifyNewEntries = false; })
                                          << QStringList{"notifications/newEntries=false"};
        QTest::newRow("no proxy") << QByteArray()
                                  << Changed([](Preferences &p) { p.proxy.mode = ProxySetting::Mode::None; })
                                  << QStringList{"proxy/mode=none"};
        QTest::newRow("a proxy by hand") << QByteArray() << Changed([](Preferences &p) {
            p.proxy = {ProxySetting::Mode::Manual, QStringLiteral("proxy.example"), 3128, QStringLiteral("读者"),
                       QStringLiteral("p@ss, wörd=\"1\"")};
        })
                                         << QStringList{"proxy/host=proxy.example", "proxy/mode=manual",
                                                        "proxy/password=p@ss, wörd=\"1\"", "proxy/port=3128",
                                                        "proxy/user=读者"};
        QTest::newRow("back to the build's, in a file of the archive's")
            << QByteArray("[archive]\nsize=@Size(500 400)\n\n[check]\ninterval=5\n") << Defaults() << QStringList();
    }
    void eachPreferenceIsKept()
    {
        QFETCH(QByteArray, before);
        QFETCH(Preferences, chosen);
        QFETCH(QStringList, kept);
        Preferring f;
        if (!before.isEmpty())
            Write(f.file(), before);
        f.openActive();
        f.choose(chosen);
        QCOMPARE(f.kept(), kept);
        QCOMPARE(ModeOf(f.file()), 0600);
        if (!before.isEmpty())
            QCOMPARE(QSettings(f.file(), QSettings::IniFormat).value("archive/size").toSize(), QSize(500, 400));
        QCOMPARE(f.desktop.boxes, QList<Box>());
        QCOMPARE(f.offeredAtTheNextStart(), chosen);
    }

    // The interval the check's timer uses changes at once, and holds at the
    // next start; none is timed with 0.
    void theCheckInterval_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::newRow("5 minutes") << 5;
        QTest::newRow("only when asked") << 0;
    }
    void theCheckInterval()
    {
        QFETCH(int, minutes);
        Preferring f;
        TForm1 &form = f.openActive(WindowFixture::Engine::On);
        QCOMPARE(form.model().checkInterval(), 30min);
        f.choose(Changed([minutes](Preferences &p) { p.checkInterval = std::chrono::minutes(minutes); }));
        QCOMPARE(form.model().checkInterval(), std::chrono::minutes(minutes));
        QVERIFY(f.checked());
        QCOMPARE(f.reopen(WindowFixture::Engine::On).model().checkInterval(), std::chrono::minutes(minutes));
        QVERIFY(f.checked());
    }

    // The check at start-up comes, or does not, as chosen; the timed checks
    // come either way.
    void theCheckAtStartUp_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void theCheckAtStartUp()
    {
        QFETCH(bool, atStart);
        Preferring f;
        f.openActive();
        f.choose(Changed([atStart](Preferences &p) { p.checkAtStart = atStart; }));
        TForm1 &again = f.reopen(WindowFixture::Engine::On);
        QCOMPARE(again.model().checking(), atStart);
        QVERIFY(f.checked());
        QCOMPARE(f.requestsFor(QStringLiteral("102")), atStart ? 1 : 0);
        QCOMPARE(again.model().checkInterval(), 30min);
    }

    // New entries are notified, or not, as chosen, from the next check on.
    // Whether a notification was sent is seen by the service: a last check,
    // with notifications on, is notified after any the checks before sent.
    void notifications_data()
    {
        QTest::addColumn<bool>("notify");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void notifications()
    {
        QFETCH(bool, notify);
        PrivateBus bus;
        QVERIFY2(!bus.address().isEmpty(), qPrintable(bus.errors()));
        FakeNotificationService service(bus.connection(QStringLiteral("service")), {QStringLiteral("body")});
        QVERIFY(service.isRegistered());
        DesktopNotifier notifier(bus.connection(QStringLiteral("program")));
        Preferring f;
        f.desktop.notifier = &notifier;
        TForm1 &form = f.openActive();
        QTest::keyClick(&form, Qt::Key_F5); // the first check sets the marks
        QVERIFY(f.checked());
        f.choose(Changed([notify](Preferences &p) { p.notifyNewEntries = notify; }));

        f.post(QStringLiteral("101"), 3);
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("101") == 2; }, 30000));
        QVERIFY(f.checked());
        f.choose(Defaults());
        f.post(QStringLiteral("102"), 3);
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("102") == 3; }, 30000));
        QVERIFY(f.checked());
        QVERIFY(QTest::qWaitFor([&] { return service.received().size() == (notify ? 2 : 1); }, 30000));
        QStringList said;
        for (const FakeNotificationService::Notification &shown : service.received())
            said << shown.summary;
        QCOMPARE(said, notify ? (QStringList{"甲 发表了新日志", "乙 发表了新日志"}) : QStringList{"乙 发表了新日志"});
    }

    // The next fetch, the window's own and the check's, goes through the
    // proxy chosen: one given by hand (with its user name and password),
    // the environment's, or none at all.
    void theProxyOfTheNextFetch_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("proxied");
        QTest::newRow("by hand") << int(ProxySetting::Mode::Manual) << true;
        QTest::newRow("the system's") << int(ProxySetting::Mode::Environment) << true;
        QTest::newRow("none") << int(ProxySetting::Mode::None) << false;
    }
    void theProxyOfTheNextFetch()
    {
        QFETCH(int, mode);
        QFETCH(bool, proxied);
        ForwardingProxy proxy;
        Preferring f;
        TForm1 &form = f.openActive();
        // From here on the environment names the forwarding proxy, unless
        // the proxy given by hand is to carry the requests.
        const bool manual = mode == int(ProxySetting::Mode::Manual);
        const Environment named("http_proxy",
                                manual ? QStringLiteral("http://127.0.0.1:") + ClosedPort() : proxy.address());
        const Environment notExcepted("no_proxy", QString());
        f.choose(Changed([&](Preferences &p) {
            p.proxy = {ProxySetting::Mode(mode), QStringLiteral("127.0.0.1"), QUrl(proxy.address()).port(),
                       QStringLiteral("reader"), QStringLiteral("pass word")};
        }));
        ClickLine(form.ListBox2, 0);
        QCOMPARE(form.ListBox1->lines(), (QStringList{"101-0", "101-1"}));
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(QTest::qWaitFor([&] { return f.requestsFor("102") == 1; }, 30000));
        QVERIFY(f.checked());
        const QString first = FeedAddressFor(f.server.host(), QStringLiteral("101"));
        const QString second = FeedAddressFor(f.server.host(), QStringLiteral("102"));
        QStringList forwarded = proxy.forwarded();
        forwarded.sort();
        QCOMPARE(forwarded, proxied ? (QStringList{first, first, second}) : QStringList());
        QCOMPARE(f.server.requests().constLast().headers.value("proxy-authorization"),
                 manual ? "Basic " + QByteArray("reader:pass word").toBase64() : QByteArray());
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }

    // A proxy given by hand that is not there is named in the error box,
    // without its user name or password.
    void aDeadProxyIsNamedWithoutItsPassword()
    {
        Preferring f;
        TForm1 &form = f.openActive();
        const QByteArray port = ClosedPort();
        f.choose(Changed([&](Preferences &p) {
            p.proxy = {ProxySetting::Mode::Manual, QStringLiteral("127.0.0.1"), port.toInt(), QStringLiteral("reader"),
                       QStringLiteral("hunter2")};
        }));
        ClickLine(form.ListBox2, 0);
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::Network});
        const QString said = f.desktop.errors().constFirst();
        QVERIFY2(said.contains(QStringLiteral("127.0.0.1:") + QString::fromLatin1(port)), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("hunter2")) && !said.contains(QLatin1String("reader")), qPrintable(said));
        QCOMPARE(f.requestsFor(QStringLiteral("101")), 0);
    }

    // A file that cannot be written: what was chosen holds all the same,
    // and the error box says the file was not written.
    void aFileThatCannotBeWritten()
    {
        Preferring f;
        const QString notAFolder = f.stateFolder.filePath(QStringLiteral("not-a-folder"));
        Write(notAFolder, "");
        f.settings.preferencesPath = notAFolder + QStringLiteral("/settings.ini");
        TForm1 &form = f.openActive(WindowFixture::Engine::On);
        f.choose(Changed([](Preferences &p) { p.checkInterval = 5min; }));
        QCOMPARE(form.model().checkInterval(), 5min);
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::File});
        QCOMPARE(f.desktop.errorsShown.constFirst().details().subject, f.settings.preferencesPath);
        QVERIFY(f.checked());
    }

    // Values that cannot be used fall back to the defaults, and one box
    // says which, once: the file is written again without them, what else
    // it holds kept.
    void badValuesFallBack_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Preferences>("read");
        QTest::addColumn<QStringList>("named"); // the preferences that fell back; none: the file was damaged
        const Preferences defaults = Defaults();
        const QString interval = QStringLiteral("check interval");
        QTest::newRow("minutes that are no number")
            << QByteArray("[check]\ninterval=half an hour\n") << defaults << QStringList{interval};
        QTest::newRow("minutes below zero")
            << QByteArray("[check]\ninterval=-5\n") << defaults << QStringList{interval};
        QTest::newRow("minutes past the timer's reach")
            << QByteArray("[check]\ninterval=35792\n") << defaults << QStringList{interval};
        QTest::newRow("minutes as an exponent")
            << QByteArray("[check]\ninterval=1e3\n") << defaults << QStringList{interval};
        QTest::newRow("neither true nor false, beside a good value")
            << QByteArray("[check]\ninterval=7\natStart=maybe\n")
            << Changed([](Preferences &p) { p.checkInterval = 7min; }) << QStringList{"check at start-up"};
        QTest::newRow("a list for yes or no") << QByteArray("[notifications]\nnewEntries=true,false\n") << defaults
                                              << QStringList{"notify of new entries"};
        QTest::newRow("a proxy of no known kind")
            << QByteArray("[proxy]\nmode=socks\n") << defaults << QStringList{"proxy"};
        QTest::newRow("a port out of range")
            << QByteArray("[proxy]\nhost=proxy.example\nport=70000\n")
            << Changed([](Preferences &p) { p.proxy.host = QStringLiteral("proxy.example"); })
            << QStringList{"proxy port"};
        QTest::newRow("a proxy by hand without a port")
            << QByteArray("[proxy]\nmode=manual\nhost=proxy.example\n")
            << Changed([](Preferences &p) { p.proxy.host = QStringLiteral("proxy.example"); }) << QStringList{"proxy"};
        QTest::newRow("a proxy by hand on no host")
            << QByteArray("[proxy]\nmode=manual\nhost=a b\nport=3128\n")
            << Changed([](Preferences &p) { p.proxy.port = 3128; }) << QStringList{"proxy host", "proxy"};
        QTest::newRow("a password as a list, never shown")
            << QByteArray("[proxy]\nuser=reader\npassword=hunter2,x\n")
            << Changed([](Preferences &p) { p.proxy.user = QStringLiteral("reader"); })
            << QStringList{"proxy password"};
        // Qt reads a section not closed as if it were.
        QTest::newRow("a damaged file") << QByteArray("[check]\ninterval=7\n[proxy\nmode=none\n")
                                        << Changed([](Preferences &p) {
                                               p.checkInterval = 7min;
                                               p.proxy.mode = ProxySetting::Mode::None;
                                           })
                                        << QStringList();
    }
    void badValuesFallBack()
    {
        QFETCH(QByteArray, file);
        QFETCH(Preferences, read);
        QFETCH(QStringList, named);
        Preferring f;
        Write(f.file(), "[archive]\nsize=@Size(500 400)\n\n" + file);
        f.openActive();
        QStringList names;
        for (const QString &name : named)
            names << Text(name.toUtf8().constData());
        const QString told = named.isEmpty()
            ? Text("The settings file %1 was damaged: the settings that could not be read from it are back to their "
                   "defaults.")
                  .arg(f.file())
            : Text("These settings in %1 could not be used and are back to their defaults:\n%2")
                  .arg(f.file(), names.join(QLatin1Char('\n')));
        QCOMPARE(f.desktop.boxes, (QList<Box>{{"notice", told, QStringLiteral("信息提示")}}));
        QVERIFY(!told.contains(QLatin1String("hunter2")));
        f.choose(std::nullopt);
        QCOMPARE(f.desktop.preferencesAsked.constLast(), read);
        QCOMPARE(ModeOf(f.file()), 0600);
        QCOMPARE(QSettings(f.file(), QSettings::IniFormat).value("archive/size").toSize(), QSize(500, 400));

        f.desktop.clear();
        QCOMPARE(f.offeredAtTheNextStart(), read);
        QCOMPARE(f.desktop.boxes, QList<Box>());
    }
};

TOVREL_WINDOW_TEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
