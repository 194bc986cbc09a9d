// Started as the system administrator with the browser engine's sandbox on,
// which the engine refuses (it would end the program): an error box says so
// before the engine is started, the views say why, and the window works on
// without them. With the sandbox off nothing changes. Who the program runs
// as is the desktop's answer: no test needs to be root, and one that is
// (CI is) runs with the sandbox off.

#include "EngineView.h"
#include "WindowFixture.h"
#include "app/EngineLoader.h"

#include <QLabel>
#include <QProcessEnvironment>

using namespace Tovrel;

namespace {

// The environment's sandbox variables as a case has them, while it lives.
class SandboxVariables {
public:
    SandboxVariables(const QByteArray &disable, const QByteArray &flags)
        : disable_(qgetenv(kDisable)), flags_(qgetenv(kFlags)), disableSet_(qEnvironmentVariableIsSet(kDisable))
    {
        set(kDisable, disable);
        set(kFlags, flags);
    }
    ~SandboxVariables()
    {
        set(kDisable, disableSet_ ? disable_ : QByteArray());
        set(kFlags, flags_);
    }

private:
    static constexpr const char *kDisable = "QTWEBENGINE_DISABLE_SANDBOX";
    static constexpr const char *kFlags = "QTWEBENGINE_CHROMIUM_FLAGS";

    // A null value unsets the variable.
    static void set(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QByteArray disable_;
    QByteArray flags_;
    bool disableSet_;
};

// What a browser view shows instead of pages.
QString UnavailableText(const BrowserView *view)
{
    const auto *label = view->findChild<QLabel *>();
    return label && label->isVisible() ? label->text() : QString();
}

} // namespace

class AdministratorTest : public QObject {
    Q_OBJECT

private slots:
    void sandbox_data()
    {
        QTest::addColumn<QStringList>("variables"); // NAME=value
        QTest::addColumn<bool>("sandboxed");
        QTest::newRow("nothing set") << QStringList() << true;
        QTest::newRow("sandbox disabled") << QStringList{"QTWEBENGINE_DISABLE_SANDBOX=1"} << false;
        QTest::newRow("sandbox disabled, empty") << QStringList{"QTWEBENGINE_DISABLE_SANDBOX="} << false;
        QTest::newRow("--no-sandbox among flags")
            << QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu  --no-sandbox"} << false;
        QTest::newRow("other flags") << QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"} << true;
        QTest::newRow("a flag that only begins so")
            << QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--no-sandboxing"} << true;
    }
    void sandbox()
    {
        QFETCH(QStringList, variables);
        QFETCH(bool, sandboxed);
        QProcessEnvironment environment;
        for (const QString &variable : variables)
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        QCOMPARE(EngineSandboxed(environment), sandboxed);
    }

    void start_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QByteArray>("disableSandbox"); // null: unset
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<bool>("refused");
        QTest::newRow("administrator, sandbox on") << true << QByteArray() << QByteArray("--disable-gpu") << true;
        QTest::newRow("administrator, sandbox off by variable")
            << true << QByteArray("1") << QByteArray("--disable-gpu") << false;
        QTest::newRow("administrator, sandbox off by flag")
            << true << QByteArray() << QByteArray("--no-sandbox --disable-gpu") << false;
        QTest::newRow("ordinary user, sandbox off") << false << QByteArray("1") << QByteArray("--no-sandbox") << false;
    }
    void start()
    {
        QFETCH(bool, administrator);
        QFETCH(QByteArray, disableSandbox);
        QFETCH(QByteArray, flags);
        QFETCH(bool, refused);
        WindowFixture f("<list><qq><Name>甲</Name><num>101</num></qq></list>");
        f.server.route("/", "<html><title>home</title></html>");
        f.server.route("/feed", RssFeed(QStringLiteral("站点"), NumberedEntries(QStringLiteral("e"), 2)));
        f.serveUser("101", RssFeed(QStringLiteral("甲的空间"), NumberedEntries(QStringLiteral("a"), 3), 8));
        f.desktop.administrator = administrator;
        const SandboxVariables variables(disableSandbox, flags);

        // As the program starts it: once the window has been drawn.
        TForm1 &form = f.open();
        form.startBrowserEngineOnceShown();
        form.update();
        QVERIFY(QTest::qWaitFor([&] { return form.WebBrowser1->engineWidget() || !f.desktop.boxes.isEmpty(); }));

        if (!refused) {
            QCOMPARE(f.desktop.boxes, QList<Box>());
            QVERIFY(EngineViewOf(form.WebBrowser2));
            QCOMPARE(UnavailableText(form.WebBrowser1), QString());
            QTRY_VERIFY(f.server.requested("/"));
            return;
        }
        QCOMPARE(f.desktop.errorKinds(), QList<Error::Kind>{Error::Kind::Setup});
        QVERIFY(!form.WebBrowser1->engineWidget());
        QVERIFY(!form.WebBrowser2->engineWidget());
        const QString why = f.desktop.errorsShown[0].message();
        QVERIFY(why.contains(QLatin1String("sudo -u")));
        QCOMPARE(UnavailableText(form.WebBrowser1), why);
        QCOMPARE(UnavailableText(form.WebBrowser2), why);
        // The window works on: a watched user's blog is listed.
        ClickLine(form.ListBox2, 0);
        QCOMPARE(form.ListBox1->lines(), (QStringList{"a0", "a1", "a2"}));
        QCOMPARE(f.desktop.boxes.size(), 1);
    }
};

TOVREL_WINDOW_TEST_MAIN(AdministratorTest)
#include "administrator_test.moc"
